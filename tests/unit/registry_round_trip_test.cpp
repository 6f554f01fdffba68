// Registry calls that the install and the uninstall make, on the in-memory
// registry and, under Wine, on the real one, in a scratch key of each test:
// the model must answer as Windows does, or the engine tests prove nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "platform/registry.h"
#include "support/file_layer_fixture.h"
#include "support/scratch.h"

namespace tovak::testing {
namespace {

using namespace platform;

// Each TEST_P below runs once for every MachineKind parameter, and SetUp makes a new TestMachine
// for each run. The helpers route every key path through K, so all writes land beneath that
// machine's scratch key.
class RegistryRoundTrip : public ::testing::TestWithParam<MachineKind> {
 protected:
  // GetParam picks the machine kind; the fixture owns the result through machine_ for the rest of
  // the test.
  void SetUp() override { machine_ = MakeTestMachine(GetParam()); }

  // Every helper and test reaches the registry through this one reference, so all calls in a run
  // go to the same machine.
  Registry& reg() { return machine_->machine().registry; }
  // A key below the scratch key.
  RegistryKey K(const std::wstring& relative = std::wstring()) const {
    RegistryKey key = machine_->scratchKey();
    // The relative part is joined with one backslash, and an empty one gives the scratch key
    // itself. For example, K(L"A\\B") names the scratch path plus "\\A\\B".
    if (!relative.empty()) key.path += L"\\" + relative;
    return key;
  }
  SysError Create(const std::wstring& relative) {
    // The created flag is thrown away; tests that check whether a key was new call CreateKey
    // themselves.
    bool created = false;
    return reg().CreateKey(K(relative), created);
  }
  std::vector<std::wstring> Subkeys(const std::wstring& relative = std::wstring()) {
    std::vector<std::wstring> names;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only compile in functions that
    // return void.
    EXPECT_EQ(reg().ListSubkeys(K(relative), names), kOk);
    return names;
  }
  std::vector<std::wstring> Values(const std::wstring& relative = std::wstring()) {
    std::vector<std::wstring> names;
    EXPECT_EQ(reg().ListValues(K(relative), names), kOk);
    return names;
  }

 private:
  std::unique_ptr<TestMachine> machine_;
};

// All cases are written before any is read back, so a write that disturbs another value of the
// same key shows up as a mismatch. The cases cover the default value (empty name), empty text and
// empty binary data. They also cover a multi-string made of two NUL-ended texts closed by one more
// two-byte NUL.
TEST_P(RegistryRoundTrip, EveryValueTypeComesBackAsWritten) {
  struct Case {
    std::wstring name;
    RegistryValue value;
  };
  const std::wstring astral = std::wstring(L"x") + L"\U0001F600";  // one character, two UTF-16 units
  const std::vector<Case> cases = {
      {L"", TextValue(L"the default value")},
      {L"Text", TextValue(L"C:\\Program Files\\Caf\u00e9 " + astral)},
      {L"Empty", TextValue(L"")},
      {L"Expand", TextValue(L"%ProgramFiles%\\App", kRegExpandSz)},
      {L"Number", DwordValue(0xFFFFFFFEu)},
      {L"Zero", DwordValue(0)},
      {L"Binary", {kRegBinary, std::string("\x00\x01\xFF", 3)}},
      {L"NoBytes", {kRegBinary, std::string()}},
      {L"List", {kRegMultiSz, RegistryTextBytes(L"a") + RegistryTextBytes(L"b") + std::string(2, '\0')}},
  };
  for (const auto& c : cases) ASSERT_EQ(reg().SetValue(K(), c.name, c.value), kOk);
  for (const auto& c : cases) {
    RegistryValue read;
    ASSERT_EQ(reg().QueryValue(K(), c.name, read), kOk);
    EXPECT_EQ(read.type, c.value.type);
    // Type and raw bytes are compared, so the registry must hand back exactly the encoded bytes it
    // was given, including the two UTF-16 units of the astral character.
    EXPECT_EQ(read.bytes, c.value.bytes);
  }
  RegistryValue read;
  std::wstring text;
  uint32_t number = 0;
  ASSERT_EQ(reg().QueryValue(K(), L"Text", read), kOk);
  // ReadRegistryText then decodes those bytes, showing the two-unit character comes back as the
  // same wide text.
  EXPECT_TRUE(ReadRegistryText(read, text));
  EXPECT_EQ(text, L"C:\\Program Files\\Caf\u00e9 " + astral);
  ASSERT_EQ(reg().QueryValue(K(), L"Number", read), kOk);
  EXPECT_TRUE(ReadRegistryDword(read, number));
  // 0xFFFFFFFE has its top bit set, so the full unsigned range is read back.
  EXPECT_EQ(number, 0xFFFFFFFEu);
  // A value written again takes the new type and data.
  ASSERT_EQ(reg().SetValue(K(), L"Number", TextValue(L"5")), kOk);
  ASSERT_EQ(reg().QueryValue(K(), L"Number", read), kOk);
  // Comparing whole RegistryValues shows the type changed from DWORD to text along with the data.
  EXPECT_EQ(read, TextValue(L"5"));
}

TEST_P(RegistryRoundTrip, NamesIgnoreCaseAndKeepTheirFirstSpelling) {
  bool created = false;
  ASSERT_EQ(reg().CreateKey(K(L"Vendor\\App"), created), kOk);
  EXPECT_TRUE(created);
  // A second spelling of the same path finds the existing key, so created stays false.
  ASSERT_EQ(reg().CreateKey(K(L"VENDOR\\app"), created), kOk);
  EXPECT_FALSE(created);
  EXPECT_EQ(reg().OpenKey(K(L"vendor\\APP")), kOk);
  // Listings keep "Vendor" and "App" as first written, whichever spelling later calls used.
  EXPECT_EQ(Subkeys(), std::vector<std::wstring>{L"Vendor"});
  EXPECT_EQ(Subkeys(L"vendor"), std::vector<std::wstring>{L"App"});

  ASSERT_EQ(reg().SetValue(K(L"Vendor"), L"InstallLocation", TextValue(L"first")), kOk);
  // Writing under another case of both key and value name replaces the value in place. The listing
  // still shows one name, spelled as first written, and the read gets the new data.
  ASSERT_EQ(reg().SetValue(K(L"vendor"), L"INSTALLLOCATION", TextValue(L"second")), kOk);
  EXPECT_EQ(Values(L"Vendor"), std::vector<std::wstring>{L"InstallLocation"});
  RegistryValue read;
  ASSERT_EQ(reg().QueryValue(K(L"VENDOR"), L"installlocation", read), kOk);
  EXPECT_EQ(read, TextValue(L"second"));
  // Deleting by yet another spelling removes the value.
  EXPECT_EQ(reg().DeleteValue(K(L"Vendor"), L"installLOCATION"), kOk);
  EXPECT_TRUE(Values(L"Vendor").empty());
}

TEST_P(RegistryRoundTrip, MissingKeysAndValuesGiveNotFound) {
  ASSERT_EQ(Create(L"Present"), kOk);
  RegistryValue read;
  std::vector<std::wstring> names;
  EXPECT_EQ(reg().OpenKey(K(L"Absent")), kErrorFileNotFound);
  EXPECT_EQ(reg().OpenKey(K(L"Absent\\Deeper")), kErrorFileNotFound);  // never 3, unlike files
  EXPECT_EQ(reg().QueryValue(K(L"Absent"), L"v", read), kErrorFileNotFound);
  EXPECT_EQ(reg().QueryValue(K(L"Present"), L"v", read), kErrorFileNotFound);
  EXPECT_EQ(reg().QueryValue(K(L"Present"), L"", read), kErrorFileNotFound);  // a new key has no default value
  EXPECT_EQ(reg().SetValue(K(L"Absent"), L"v", DwordValue(1)), kErrorFileNotFound);  // no key is made for a value
  // Repeats the first check after the failed SetValue, showing that write left no key behind.
  EXPECT_EQ(reg().OpenKey(K(L"Absent")), kErrorFileNotFound);
  // The key exists but the value does not, and the result is the same not-found code.
  EXPECT_EQ(reg().DeleteValue(K(L"Present"), L"v"), kErrorFileNotFound);
  EXPECT_EQ(reg().DeleteKey(K(L"Absent")), kErrorFileNotFound);
  EXPECT_EQ(reg().ListSubkeys(K(L"Absent"), names), kErrorFileNotFound);
  EXPECT_EQ(reg().ListValues(K(L"Absent"), names), kErrorFileNotFound);
}

TEST_P(RegistryRoundTrip, KeysAreCreatedWithTheirLevelsAndDeletedOnlyWhenEmpty) {
  bool created = false;
  // One call makes all three levels and reports created, as the open of the middle level then
  // confirms.
  ASSERT_EQ(reg().CreateKey(K(L"A\\B\\C"), created), kOk);
  EXPECT_TRUE(created);
  EXPECT_EQ(reg().OpenKey(K(L"A\\B")), kOk);
  ASSERT_EQ(reg().CreateKey(K(L"A\\B"), created), kOk);
  EXPECT_FALSE(created);
  ASSERT_EQ(reg().SetValue(K(L"A\\B\\C"), L"v", DwordValue(7)), kOk);

  EXPECT_EQ(reg().DeleteKey(K(L"A")), kErrorAccessDenied);  // it has subkeys: nothing goes
  // After the refused delete the deepest key still opens, so the refusal removed nothing.
  EXPECT_EQ(reg().OpenKey(K(L"A\\B\\C")), kOk);
  EXPECT_EQ(reg().DeleteKey(K(L"A\\B\\C")), kOk);  // its values go with it
  ASSERT_EQ(reg().CreateKey(K(L"A\\B\\C"), created), kOk);
  // Making the key again reports a new key with no values, which is how the test sees that v went
  // with the deleted key.
  EXPECT_TRUE(created);
  EXPECT_TRUE(Values(L"A\\B\\C").empty());
  EXPECT_EQ(reg().DeleteKey(K(L"A\\B\\C\\")), kOk);  // a trailing backslash names the same key
  EXPECT_EQ(reg().DeleteKey(K(L"A\\\\B")), kOk);     // and so do doubled ones
  // With B and C gone, A is empty and can be deleted, leaving the scratch key with no subkeys.
  EXPECT_EQ(reg().DeleteKey(K(L"A")), kOk);
  EXPECT_TRUE(Subkeys().empty());
}

TEST_P(RegistryRoundTrip, ALeadingBackslashIsABadPath) {
  RegistryKey key = K(L"X");
  // The backslash goes in front of the whole path, scratch part included.
  key.path = L"\\" + key.path;
  bool created = false;
  EXPECT_EQ(reg().CreateKey(key, created), kErrorBadPathname);
  EXPECT_EQ(reg().OpenKey(key), kErrorBadPathname);
}

// Subkeys come sorted without regard to case. Values come in no promised
// order (Windows gives them as first written, Wine sorted), each once.
TEST_P(RegistryRoundTrip, ListsNameEveryKeyAndValueOnce) {
  for (const wchar_t* name : {L"b", L"C", L"a", L"B2"}) ASSERT_EQ(Create(name), kOk);
  // Case-blind order puts "a" first and "b" before "B2", although a plain code-unit sort would put
  // the capitals ahead.
  EXPECT_EQ(Subkeys(), (std::vector<std::wstring>{L"a", L"b", L"B2", L"C"}));
  for (const wchar_t* name : {L"zeta", L"Alpha", L"mid"}) ASSERT_EQ(reg().SetValue(K(), name, DwordValue(1)), kOk);
  // Rewriting under another case adds no entry, so three names come back, with "Alpha" spelled as
  // first written.
  ASSERT_EQ(reg().SetValue(K(), L"ALPHA", DwordValue(2)), kOk);
  std::vector<std::wstring> values = Values();
  // std::sort compares code units, which is enough to give these three names a fixed order.
  std::sort(values.begin(), values.end());
  EXPECT_EQ(values, (std::vector<std::wstring>{L"Alpha", L"mid", L"zeta"}));
}

// A TEST_P suite runs only once it is instantiated with parameters; this line is where the machine
// kinds come from.
TOVAK_ON_EVERY_MACHINE(RegistryRoundTrip);

}  // namespace
}  // namespace tovak::testing
