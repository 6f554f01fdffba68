/*
 * Runs the registry phase of Setup on an in-memory machine and checks what it writes, what it logs
 * and the undo lines it leaves behind. RegistryRun reads statements with the same section readers
 * Setup uses and runs ProcessRegistry. It then passes the recorded UninstallRegistryStatements
 * through ReadUninstallRegistry and RunUninstallRegistry, so a snapshot taken before the install
 * can be compared with the machine after the uninstall. The cases cover the undo line of each
 * statement form, the registry view a deletion lands in for each bitness and install setting, and
 * the fixed order of the four sub-phases. They also cover set-value conditions, data read from a
 * file, desktop-user impersonation and the trusted-location statements prepared before the phase.
 * A last test runs a whole silent install and looks for the undo lines in the uninstall definition
 * file.
 */
#include "engine/install/registry_phase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "core/definition_items.h"
#include "core/definition_settings.h"
#include "core/text_codec.h"
#include "core/text_helpers.h"
#include "core/uninstall_items.h"
#include "engine/uninstall/uninstall_removal.h"
#include "support/fake_desktop_user.h"
#include "support/registry_snapshot.h"
#include "support/test_helpers.h"
#include "support/unattended_installation.h"
#include "support/uninstall_machine.h"

namespace tovak {
namespace {

using platform::MachineBitness;
using platform::RegistryKey;
using platform::RegistryRoot;
using platform::RegistryView;
using Lines = std::vector<std::wstring>;

// Result line logged for a statement tagged [KEEP] when it leaves nothing to undo. A [KEEP]
// statement that replaces an existing value still records a restoring line and logs plain Success
// instead.
const wchar_t kKeepNote[] =
    L" - Success - Note: This item was specified by the install creator to NOT be removed during uninstall.";

// The registry phase of an install on the in-memory machine, and the
// uninstaller's registry statements run on the lines it recorded.
struct RegistryRun : UninstallMachineFixture {
  // SetBitness has to come before Detect so the detected OS matches the machine. The 32-bit
  // default skips both and keeps the fixture's own setup.
  explicit RegistryRun(MachineBitness bitness = MachineBitness::Windows32) {
    if (bitness != MachineBitness::Windows32) {
      mm.m.system.SetBitness(bitness);
      mm.os.Detect();
    }
    install.SourceFolder = L"C:\\Pkg";
    install.InstallFolder = L"C:\\Program Files\\App";
    install.NAME = L"App";
    // The leading space lets NAME and VERSION join into "App 1.0", the Description the
    // trusted-location test expects.
    install.VERSION = L" 1.0";
    // Sends the phase's log lines into phaseLines, which is where Logged searches.
    mm.runLog.target = &phaseLog;
  }
  // Detaches the log before phaseLog is destroyed. Otherwise the base fixture's runLog, which
  // outlives the members, would keep pointing at a dead object.
  ~RegistryRun() { mm.runLog.target = nullptr; }

  // The statements of a REGISTRY section, read as Setup reads them.
  void Read(const std::wstring& statements) {
    // Wraps the statements in a minimal definition with PROGRAMINFO and INSTALL sections so that
    // FindSections and ReadItems see a complete file. FindSections must run first because
    // ReadItems relies on the sections it finds. The upgrade section is filled but not used.
    std::vector<std::wstring> lines = testing::Lines(L"<PROGRAMINFO>\nNAME: App\n</PROGRAMINFO>\n<INSTALL>\n"
                                                     L"a.txt <TO> <PROGRAMFOLDER>\n</INSTALL>\n<REGISTRY>\n" +
                                                     statements + L"\n</REGISTRY>\n");
    UpgradeSection upgrade;
    FindSections(install, lines);
    ReadItems(install, lines, upgrade);
  }
  void Install(DesktopUser* user = nullptr) { ProcessRegistry(install, mm.machine, mm.services, user); }
  void Uninstall() {
    // Bits64Mode follows the install: 1 for a 64-bit install on 64-bit Windows that also processes
    // the registry as 64-bit, 2 for such an install that does not, and 0 otherwise. For example,
    // INSTALLAS64BIT on 32-bit Windows gives 0.
    state.Bits64Mode = install.INSTALLAS64BIT && mm.os.Is64BitWindows() ? (install.PROCESSREGISTRYAS64BIT ? 1 : 2) : 0;
    RunUninstallRegistry(state, mm.machine, mm.services, nullptr,
                         ReadUninstallRegistry(install.UninstallRegistryStatements));
  }

  void AddKey(RegistryRoot root, const std::wstring& path, RegistryView view = RegistryView::Default) {
    bool created = false;
    // CreateKey must return kOk for a key that already exists too. PrepareVendor depends on this,
    // since it calls Set, and so AddKey, five times on the same key.
    ASSERT_EQ(mm.m.registry.CreateKey({root, path, view}, created), platform::kOk);
  }
  void Set(RegistryRoot root, const std::wstring& path, const std::wstring& name, const RegistryValue& value,
           RegistryView view = RegistryView::Default) {
    AddKey(root, path, view);
    ASSERT_EQ(mm.m.registry.SetValue({root, path, view}, name, value), platform::kOk);
  }
  std::optional<RegistryValue> Value(RegistryRoot root, const std::wstring& path, const std::wstring& name,
                                     RegistryView view = RegistryView::Default) {
    RegistryValue value;
    // A missing key and a missing value both come back as nullopt, so callers can't tell them
    // apart.
    if (mm.m.registry.QueryValue({root, path, view}, name, value) != platform::kOk) return std::nullopt;
    return value;
  }
  // Takes the stored form of a full path. A 32-bit view key on 64-bit Windows is named with
  // Wow6432Node in it, as in HKEY_LOCAL_MACHINE\SOFTWARE\Wow6432Node\Vendor.
  bool Has(const std::wstring& stored) const { return mm.m.registry.HasKey(stored); }
  bool Logged(const std::wstring& line) const {
    return std::find(phaseLines.begin(), phaseLines.end(), line) != phaseLines.end();
  }

  // Every key and value of the machine, as the 64-bit view (which names every place) sees them.
  RegistrySnapshot Snapshot() { return TakeRegistry(mm.m.registry); }

  InstallerState install;
  // phaseLines is declared before phaseLog because phaseLog is built holding a reference to it.
  // Reordering the two would bind that reference to an unconstructed vector.
  Lines phaseLines;
  LinesRunLog phaseLog{phaseLines};
};

// Relative to its root, so it serves both as a Set path and, with a root name in front, as
// statement text.
const std::wstring kVendor = L"Software\\Vendor";

// ---- undo lines ----

// What the machine holds before the statement: a key HKCU\Software\Vendor
// with a string, an expandable string, a DWORD and a binary value, and
// HKLM\SOFTWARE.
void PrepareVendor(RegistryRun& run) {
  run.Set(RegistryRoot::CurrentUser, kVendor, L"Mode", TextValue(L"classic"));
  run.Set(RegistryRoot::CurrentUser, kVendor, L"Temp", TextValue(L"%TEMP%\\v", kRegExpandSz));
  run.Set(RegistryRoot::CurrentUser, kVendor, L"Count", DwordValue(5));
  run.Set(RegistryRoot::CurrentUser, kVendor, L"Blob", RegistryValue{kRegBinary, "\x01\x02"});
  // The empty name is the key's default value. Statements name it "(Default)", and its restoring
  // line carries an empty name before <TO>.
  run.Set(RegistryRoot::CurrentUser, kVendor, L"", TextValue(L"default"));
}

// Run on 32-bit Windows, so every undo line is tagged [32BIT]. A failed or kept statement leaves
// no undo line. Deleting or replacing a binary value succeeds but logs blobNote instead of an undo
// line.
TEST(RegistryPhase, TheUndoLineOfEachStatementForm) {
  const std::wstring hkcu = L"HKEY_CURRENT_USER\\" + kVendor;
  const std::wstring blobNote =
      L" - Note: The earlier value was of registry type 3, which the uninstaller cannot restore: this change will not "
      L"be undone during uninstall.";
  struct Case {
    const char* name;
    std::wstring statement;
    Lines undo;
    std::wstring result;
  };
  // Creating A\B\C under an existing SOFTWARE records one DELETEKEY per level it made, from the
  // outermost down. A key without a root name falls under HKEY_LOCAL_MACHINE.
  const Case cases[] = {
      {"delete key", L"DELETEKEY:" + hkcu, {L"CREATEKEY:[32BIT]" + hkcu}, L" - Success"},
      {"delete a missing key", L"DELETEKEY:" + hkcu + L"\\None", {}, L" - Failed (Error #2)"},
      {"delete a root", L"DELETEKEY:HKEY_CURRENT_USER", {}, L" - Failed (Error #5)"},
      {"delete key, kept", L"DELETEKEY:[KEEP]" + hkcu, {}, kKeepNote},
      {"delete a string", L"DELETEVALUE:" + hkcu + L"<VALUE>Mode",
       {L"SETKEYVALUE:[32BIT]" + hkcu + L"<VALUE>Mode<TO>classic"}, L" - Success"},
      {"delete an expandable string", L"DELETEVALUE:" + hkcu + L"<VALUE>Temp",
       {L"SETKEYVALUE:[32BIT]" + hkcu + L"<VALUE>Temp<TO>%TEMP%\\v"}, L" - Success"},
      {"delete a DWORD", L"DELETEVALUE:" + hkcu + L"<VALUE>Count",
       {L"SETKEYVALUE:[32BIT]" + hkcu + L"<VALUE>Count<TO>5<TYPE>DWORD"}, L" - Success"},
      {"delete the default value", L"DELETEVALUE:" + hkcu + L"<VALUE>(Default)",
       {L"SETKEYVALUE:[32BIT]" + hkcu + L"<VALUE><TO>default"}, L" - Success"},
      {"delete a missing value", L"DELETEVALUE:" + hkcu + L"<VALUE>None", {}, L" - Failed (Error #2)"},
      {"delete a binary value", L"DELETEVALUE:" + hkcu + L"<VALUE>Blob", {}, L" - Success"},
      {"create three levels", L"CREATEKEY:HKEY_LOCAL_MACHINE\\SOFTWARE\\A\\B\\C",
       {L"DELETEKEY:[32BIT]HKEY_LOCAL_MACHINE\\SOFTWARE\\A", L"DELETEKEY:[32BIT]HKEY_LOCAL_MACHINE\\SOFTWARE\\A\\B",
        L"DELETEKEY:[32BIT]HKEY_LOCAL_MACHINE\\SOFTWARE\\A\\B\\C"},
       L" - Success"},
      {"create without a root name", L"CREATEKEY:SOFTWARE\\A",
       {L"DELETEKEY:[32BIT]HKEY_LOCAL_MACHINE\\SOFTWARE\\A"}, L" - Success"},
      {"create an existing key", L"CREATEKEY:" + hkcu, {}, L" - Failed (key already exists)"},
      {"create, kept", L"CREATEKEY:[KEEP]" + hkcu + L"\\New", {}, kKeepNote},
      {"set a new value", L"SETKEYVALUE:" + hkcu + L"<VALUE>New<TO>x",
       {L"DELETEVALUE:[32BIT]" + hkcu + L"<VALUE>New"}, L" - Success"},
      {"set a new value, kept", L"SETKEYVALUE:[KEEP]" + hkcu + L"<VALUE>New<TO>x", {}, kKeepNote},
      {"replace a DWORD", L"SETKEYVALUE:" + hkcu + L"<VALUE>Count<TO>9<TYPE>DWORD",
       {L"SETKEYVALUE:[32BIT]" + hkcu + L"<VALUE>Count<TO>5<TYPE>DWORD"}, L" - Success"},
      {"replace a string, kept", L"SETKEYVALUE:[KEEP]" + hkcu + L"<VALUE>Mode<TO>modern",
       {L"SETKEYVALUE:[32BIT]" + hkcu + L"<VALUE>Mode<TO>classic"}, L" - Success"},
      {"replace a binary value", L"SETKEYVALUE:" + hkcu + L"<VALUE>Blob<TO>text", {}, L" - Success"},
      {"set where the value exists and must not", L"SETKEYVALUE:" + hkcu + L"<VALUE>Mode<TO>x<IF><NOTEXIST>", {},
       L" - Failed (Error #-1)"},
      {"set in a missing key", L"SETKEYVALUE:" + hkcu + L"\\None<VALUE>x<TO>1", {}, L" - Failed (Error #2)"},
      {"set a type that is not known", L"SETKEYVALUE:" + hkcu + L"<VALUE>x<TO>1<TYPE>BINARY", {},
       L" - Failed (unknown value type BINARY)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegistryRun run;
    PrepareVendor(run);
    // Gives the create cases an existing parent, so exactly the levels below SOFTWARE are new.
    run.AddKey(RegistryRoot::LocalMachine, L"SOFTWARE");
    run.Read(c.statement);
    run.Install();
    EXPECT_EQ(run.install.UninstallRegistryStatements, c.undo);
    EXPECT_TRUE(run.Logged(c.result)) << ::testing::PrintToString(run.phaseLines);
    // The binary-value note must appear exactly for the statements that name Blob, whether they
    // delete it or replace it.
    EXPECT_EQ(run.Logged(blobNote), Contains(c.statement, L"Blob"));
  }
}

// The undo lines bring back what was there, through the uninstaller's own
// reading and execution of them; a value or key that one statement deleted
// and a later one wrote again included.
TEST(RegistryPhase, TheUninstallPutsTheRegistryBackAsItWas) {
  // Repeated on 32-bit Windows and on 64-bit Windows with a 32-bit Setup. In the second run the
  // [64BIT] and [32BIT] statements reach separate keys, and Wide and Narrow start out on different
  // sides of Wow6432Node.
  for (MachineBitness bitness : {MachineBitness::Windows32, MachineBitness::Windows64Process32}) {
    SCOPED_TRACE(static_cast<int>(bitness));
    RegistryRun run(bitness);
    PrepareVendor(run);
    run.AddKey(RegistryRoot::CurrentUser, kVendor + L"\\Old");
    run.Set(RegistryRoot::LocalMachine, L"SOFTWARE\\Vendor", L"Wide", DwordValue(64), RegistryView::Bits64);
    run.Set(RegistryRoot::LocalMachine, L"SOFTWARE\\Vendor", L"Narrow", DwordValue(32), RegistryView::Bits32);
    const auto before = run.Snapshot();
    // Includes a value deleted and then written again (Mode), and a key deleted and then recreated
    // with a child (Old, then Old\Deeper). The undo lines must still bring back the original value
    // and key rather than only removing what was written.
    run.Read(L"DELETEVALUE:HKEY_CURRENT_USER\\Software\\Vendor<VALUE>Mode\n"
             L"SETKEYVALUE:HKEY_CURRENT_USER\\Software\\Vendor<VALUE>Mode<TO>modern\n"
             L"DELETEVALUE:HKEY_CURRENT_USER\\Software\\Vendor<VALUE>Count\n"
             L"DELETEKEY:HKEY_CURRENT_USER\\Software\\Vendor\\Old\n"
             L"CREATEKEY:HKEY_CURRENT_USER\\Software\\Vendor\\Old\\Deeper\n"
             L"CREATEKEY:HKEY_CURRENT_USER\\Software\\Made\\Inner\n"
             L"SETKEYVALUE:HKEY_CURRENT_USER\\Software\\Made\\Inner<VALUE>Path<TO>%ProgramFiles%\\App\n"
             L"SETKEYVALUE:HKEY_CURRENT_USER\\Software\\Vendor<VALUE>Temp<TO>changed\n"
             L"SETKEYVALUE:HKEY_CURRENT_USER\\Software\\Vendor<VALUE>(Default)<TO>changed\n"
             L"SETKEYVALUE:[64BIT]HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor<VALUE>Wide<TO>1<TYPE>DWORD\n"
             L"SETKEYVALUE:[32BIT]HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor<VALUE>Narrow<TO>1<TYPE>DWORD\n"
             L"SETKEYVALUE:[64BIT]HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor<VALUE>Added<TO>1\n"
             L"DELETEVALUE:[32BIT]HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor<VALUE>Narrow");
    run.Install();
    EXPECT_EQ(run.Value(RegistryRoot::CurrentUser, kVendor, L"Mode"), TextValue(L"modern"));
    // Data with %…% is stored as an expandable string even though the statement names no type.
    EXPECT_EQ(run.Value(RegistryRoot::CurrentUser, L"Software\\Made\\Inner", L"Path"),
              TextValue(L"%ProgramFiles%\\App", kRegExpandSz));
    EXPECT_TRUE(run.Has(L"HKEY_CURRENT_USER\\Software\\Vendor\\Old\\Deeper"));
    // Confirms the install really changed the machine, so matching the snapshot after the
    // uninstall proves the undo worked and is not just true by default.
    EXPECT_NE(run.Snapshot(), before);
    run.Uninstall();
    EXPECT_EQ(run.Snapshot(), before) << ::testing::PrintToString(run.install.UninstallRegistryStatements);
  }
}

// ---- views ----

// Every key deletion runs in its statement's view; a statement without one
// in the phase's default, which is 64-bit only for a 64-bit install asking
// for 64-bit registry statements on 64-bit Windows. A 64-bit build of Setup
// puts an untagged statement where the 32-bit one does.
TEST(RegistryPhase, EachKeyIsDeletedInItsStatementsView) {
  struct Case {
    const char* name;
    MachineBitness bitness;
    const wchar_t* tag;
    bool install64, registry64;
    // True means the key without Wow6432Node is removed. On 32-bit Windows that is the only key
    // there is.
    bool deletes64;  // which side of Wow6432Node goes
    const wchar_t* undoTag;
  };
  const auto w32 = MachineBitness::Windows32, wow = MachineBitness::Windows64Process32,
             p64 = MachineBitness::Windows64Process64;
  // For example, "untagged, 64-bit registry" is a 64-bit install processing the registry as 64-bit
  // on 64-bit Windows, so the phase default is 64-bit. The plain key goes and the undo line is
  // tagged [64BIT]. With [32BIT] in the same install, the Wow6432Node copy goes instead.
  const Case cases[] = {
      {"32-bit Windows", w32, L"", false, false, true, L"[32BIT]"},
      {"32-bit Windows, [64BIT]", w32, L"[64BIT]", true, true, true, L"[32BIT]"},
      {"untagged", wow, L"", false, false, false, L"[32BIT]"},
      {"untagged, 64-bit install", wow, L"", true, false, false, L"[32BIT]"},
      {"untagged, 64-bit registry", wow, L"", true, true, true, L"[64BIT]"},
      {"[64BIT]", wow, L"[64BIT]", false, false, true, L"[64BIT]"},
      {"[32BIT] in a 64-bit registry install", wow, L"[32BIT]", true, true, false, L"[32BIT]"},
      {"64-bit Setup, untagged", p64, L"", false, false, false, L"[32BIT]"},
      {"64-bit Setup, [64BIT]", p64, L"[64BIT]", false, false, true, L"[64BIT]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegistryRun run(c.bitness);
    const bool windows64 = c.bitness != w32;
    for (RegistryView view : {RegistryView::Bits64, RegistryView::Bits32})
      run.AddKey(RegistryRoot::LocalMachine, L"SOFTWARE\\Vendor", windows64 ? view : RegistryView::Default);
    run.install.INSTALLAS64BIT = c.install64;
    run.install.PROCESSREGISTRYAS64BIT = c.registry64;
    run.Read(std::wstring(L"DELETEKEY:") + c.tag + L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor");
    run.Install();
    EXPECT_EQ(run.Has(L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor"), !c.deletes64);
    if (windows64) {
      EXPECT_EQ(run.Has(L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Vendor"), c.deletes64);
    }
    EXPECT_EQ(run.install.UninstallRegistryStatements,
              Lines{L"CREATEKEY:" + std::wstring(c.undoTag) + L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor"});
    // The log shows "[64-bit registry]" exactly when the undo line is tagged [64BIT]. On 32-bit
    // Windows a [64BIT] statement is therefore logged as 32-bit.
    const bool shown64 = std::wstring(c.undoTag) == L"[64BIT]";
    EXPECT_TRUE(run.Logged(L" - DELETEKEY:HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor" +
                           std::wstring(shown64 ? L" [64-bit registry]" : L" [32-bit registry]")));
    // The phase reports 64-bit only when all three hold. A [64BIT] tag alone doesn't change the
    // phase line.
    const bool phase64 = windows64 && c.install64 && c.registry64;
    EXPECT_TRUE(run.Logged(phase64 ? L" - Processing Registry as 64-Bit" : L" - Processing Registry as 32-Bit"));
    if (!windows64) {
      // Every call the fake registry recorded must carry the Default view, so no view flag is
      // passed on 32-bit Windows.
      for (const auto& call : run.mm.m.registry.Calls())
        EXPECT_EQ(call.key.view, RegistryView::Default) << "32-bit Windows has no view flags";
    }
  }
}

// ---- the phase, its lines and its conditions ----

TEST(RegistryPhase, TheSubPhasesRunInTheirOrderBetweenTheirLines) {
  RegistryRun run;
  // The statements are listed in reverse of the order they run. The expected log shows the phase
  // always runs DeleteValue, DeleteKey, CreateKey, then SetKeyValue, so Software\New exists by the
  // time its value is set.
  run.Read(L"SETKEYVALUE:HKEY_CURRENT_USER\\Software\\New<VALUE>v<TO>1\n"
           L"CREATEKEY:HKEY_CURRENT_USER\\Software\\New\n"
           L"DELETEKEY:HKEY_CLASSES_ROOT\\.none\n"
           L"DELETEVALUE:HKEY_CURRENT_USER\\Software<VALUE>none");
  run.Install();
  EXPECT_EQ(run.phaseLines,
            (Lines{L" - BEGIN Processing Registry",
                   L" - Processing Registry as 32-Bit",
                   L" - BEGIN Processing Registry DeleteValue Statements",
                   L" - DELETEVALUE:HKEY_CURRENT_USER\\Software<VALUE>none [32-bit registry]",
                   L" - Failed (Error #2)",
                   L" - END Processing Registry DeleteValue Statements",
                   L" - BEGIN Processing Registry DeleteKey Statements",
                   L" - DELETEKEY:HKEY_CLASSES_ROOT\\.none [32-bit registry]",
                   L" - Failed (Error #2)",
                   L" - END Processing Registry DeleteKey Statements",
                   L" - BEGIN Processing Registry CreateKey Statements",
                   L" - CREATEKEY:HKEY_CURRENT_USER\\Software\\New [32-bit registry]",
                   L" - Success",
                   L" - END Processing Registry CreateKey Statements",
                   L" - BEGIN Processing Registry SetKeyValue Statements",
                   L" - SETKEYVALUE:HKEY_CURRENT_USER\\Software\\New<VALUE>v<TO>1 [32-bit registry]",
                   L" - Success",
                   L" - END Processing Registry SetKeyValue Statements",
                   L" - END Processing Registry"}));
  EXPECT_TRUE(run.install.ShellRefreshNeeded) << "a statement on HKEY_CLASSES_ROOT, even one that failed";

  RegistryRun plain;
  plain.Install();
  EXPECT_FALSE(plain.install.ShellRefreshNeeded);
  // 11 = the BEGIN line, the bitness line, a BEGIN and an END for each of the four sub-phases, and
  // the END line.
  EXPECT_EQ(plain.phaseLines.size(), 11u) << "the phase and its sub-phases are logged without statements too";
}

// Whether a set-value statement writes, by its condition and what the value holds.
TEST(RegistryPhase, ConditionsOfSetValueStatements) {
  struct Case {
    const char* name;
    std::optional<RegistryValue> current;
    std::wstring tail;  // after "<TO>"
    // Becomes OldVersionFolder. Empty stands for no older version, which makes <UPGRADEPATH>
    // unmatched and data conditions ignore case.
    std::wstring oldFolder;
    bool written;
  };
  const RegistryValue path = TextValue(L"c:\\old app\\BIN\\tool.exe");
  const RegistryValue blob{kRegBinary, "\x01"};
  // A data condition is tested as contained text, so a DWORD 15 matches <IF>5. An empty condition
  // writes only when the value exists. A binary value can satisfy <EXIST> but never a data
  // condition.
  const Case cases[] = {
      {"no condition", path, L"new", L"", true},
      {"<NOTEXIST>, missing", std::nullopt, L"new<IF><NOTEXIST>", L"", true},
      {"<NOTEXIST>, present", path, L"new<IF><notexist>", L"", false},
      {"<NOTEXIST>, a DWORD 0", DwordValue(0), L"1<TYPE>DWORD<IF><NOTEXIST>", L"", false},
      {"<EXIST>, missing", std::nullopt, L"new<IF><EXIST>", L"", false},
      {"<EXIST>, present", path, L"new<IF><EXIST>", L"", true},
      {"data, missing", std::nullopt, L"new<IF>tool", L"", false},
      {"without an older version every condition ignores case", path, L"new<IF>Old App\\bin", L"", true},
      {"data that is not there", path, L"new<IF>other", L"", false},
      {"<UPGRADEPATH> is the older version's folder", path, L"new<IF><UPGRADEPATH>\\bin", L"C:\\Old App", true},
      {"a condition without the older folder keeps case", path, L"new<IF>tool", L"C:\\Old App", false},
      {"<UPGRADEPATH> without an older version", path, L"new<IF><UPGRADEPATH>", L"", false},
      {"DWORD equal", DwordValue(5), L"9<TYPE>DWORD<IF>5", L"", true},
      {"DWORD as text", DwordValue(15), L"9<TYPE>DWORD<IF>5", L"", true},
      {"DWORD other", DwordValue(5), L"9<TYPE>DWORD<IF>4", L"", false},
      {"empty condition, present", path, L"new<IF>", L"", true},
      {"empty condition, missing", std::nullopt, L"new<IF>", L"", false},
      {"binary, <NOTEXIST>", blob, L"new<IF><NOTEXIST>", L"", false},
      {"binary, <EXIST>", blob, L"new<IF><EXIST>", L"", true},
      {"binary, data", blob, L"new<IF>", L"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegistryRun run;
    run.AddKey(RegistryRoot::CurrentUser, kVendor);
    if (c.current) run.Set(RegistryRoot::CurrentUser, kVendor, L"v", *c.current);
    run.install.OldVersionFolder = c.oldFolder;
    run.Read(L"SETKEYVALUE:HKEY_CURRENT_USER\\Software\\Vendor<VALUE>v<TO>" + c.tail);
    run.Install();
    // Written means the value now differs from what it held before. A value that was missing and
    // is now set counts as written, since nullopt differs from any value.
    EXPECT_EQ(!(run.Value(RegistryRoot::CurrentUser, kVendor, L"v") == c.current), c.written);
    // Every skipped write logs Error #-1, and a write never does.
    EXPECT_EQ(run.Logged(L" - Failed (Error #-1)"), !c.written);
  }
}

TEST(RegistryPhase, DataFromAUsingFile) {
  RegistryRun run;
  // A UTF-16 LE file with a byte-order mark. The expected "name" shows the mark is not part of the
  // first line.
  run.mm.m.files.AddFile(L"C:\\Pkg\\serial.txt", EncodeUnicode(kCpUtf16Le, L"\xFEFFname\r\n  42 \r\nlast\r\n"));
  run.AddKey(RegistryRoot::CurrentUser, kVendor);
  run.Read(L"SETKEYVALUE:HKEY_CURRENT_USER\\Software\\Vendor<VALUE>First<TO>own<USING>C:\\Pkg\\serial.txt\n"
           L"SETKEYVALUE:HKEY_CURRENT_USER\\Software\\Vendor<VALUE>Number<TO>1<TYPE>DWORD<IF><NOTEXIST>"
           L"<USING>C:\\Pkg\\serial.txt<LINENUM>2\n"
           L"SETKEYVALUE:HKEY_CURRENT_USER\\Software\\Vendor<VALUE>Beyond<TO>own<IF><NOTEXIST>"
           L"<USING>C:\\Pkg\\serial.txt<LINENUM>7\n"
           L"SETKEYVALUE:HKEY_CURRENT_USER\\Software\\Vendor<VALUE>NoFile<TO>own<IF><NOTEXIST>"
           L"<USING>C:\\Pkg\\none.txt");
  run.Install();
  EXPECT_EQ(run.Value(RegistryRoot::CurrentUser, kVendor, L"First"), TextValue(L"name"));
  EXPECT_EQ(run.Value(RegistryRoot::CurrentUser, kVendor, L"Number"), DwordValue(42));
  EXPECT_EQ(run.Value(RegistryRoot::CurrentUser, kVendor, L"Beyond"), TextValue(L"last"));
  EXPECT_EQ(run.Value(RegistryRoot::CurrentUser, kVendor, L"NoFile"), TextValue(L"own"));
}

// With ImpersonateUser, statements on HKEY_CURRENT_USER act for the desktop
// user, and are skipped when its hive cannot be reached.
TEST(RegistryPhase, TheCurrentUsersStatementsActForTheDesktopUser) {
  // Each HKEY_CURRENT_USER statement begins impersonation once. It ends only when the user's hive
  // was reached; when it wasn't, the statement fails and records no undo line. That gives 1 undo
  // line instead of 2, the HKEY_LOCAL_MACHINE one being the survivor.
  for (bool reachable : {true, false}) {
    SCOPED_TRACE(reachable);
    RegistryRun run;
    FakeDesktopUser user;
    user.reachable = reachable;
    run.install.ImpersonateUser = true;
    run.Read(L"CREATEKEY:HKEY_CURRENT_USER\\Software\\Mine\nCREATEKEY:HKEY_LOCAL_MACHINE\\SOFTWARE\\Shared");
    run.Install(&user);
    EXPECT_EQ(user.begun, 1) << "only for the current user's statement";
    EXPECT_EQ(user.ended, reachable ? 1 : 0);
    EXPECT_EQ(run.Has(L"HKEY_CURRENT_USER\\Software\\Mine"), reachable) << "never the hive of the running account";
    const Lines expected =
        reachable ? Lines{L" - CREATEKEY:HKEY_CURRENT_USER\\Software\\Mine [32-bit registry]",
                          L" - Starting Impersonation", L" - Ending Impersonation", L" - Success"}
                  : Lines{L" - CREATEKEY:HKEY_CURRENT_USER\\Software\\Mine [32-bit registry]",
                          L" - Starting Impersonation",
                          L" - Failed (the desktop user's registry could not be opened)"};
    // Searched as a contiguous run, so the impersonation lines must fall between the statement
    // line and its result.
    auto at = std::search(run.phaseLines.begin(), run.phaseLines.end(), expected.begin(), expected.end());
    EXPECT_NE(at, run.phaseLines.end()) << ::testing::PrintToString(run.phaseLines);
    EXPECT_EQ(run.install.UninstallRegistryStatements.size(), reachable ? 2u : 1u);
  }
  // Without ImpersonateUser the desktop user is not asked.
  RegistryRun run;
  FakeDesktopUser user;
  run.Read(L"CREATEKEY:HKEY_CURRENT_USER\\Software\\Mine");
  run.Install(&user);
  EXPECT_EQ(user.begun, 0);
  EXPECT_TRUE(run.Has(L"HKEY_CURRENT_USER\\Software\\Mine"));
}

// ---- Access trusted locations ----

TEST(RegistryPhase, AccessTrustedLocationsForEveryVersionInEveryRoot) {
  // Location0 and Location1 already exist under the user's key for one version, and Location0
  // under the machine's 32-bit view. New locations take the next free numbers there: Location2 and
  // Location3 for the user, Location1 in the 32-bit view, and Location0 in the empty 64-bit view.
  RegistryRun run(MachineBitness::Windows64Process32);
  const std::wstring base = L"SOFTWARE\\Microsoft\\Office\\14.0\\Access\\Security\\Trusted Locations";
  run.AddKey(RegistryRoot::CurrentUser, base + L"\\Location0");
  run.AddKey(RegistryRoot::CurrentUser, base + L"\\Location1");
  run.AddKey(RegistryRoot::LocalMachine, base + L"\\Location0", RegistryView::Bits32);
  // A folder in ACCESSTL adds a second, network location next to the program folder.
  run.install.ACCESSTL = L"\\\\server\\share\\db\\";
  PrepareAccessTrustedLocations(run.install, run.mm.machine, run.mm.services, nullptr);
  EXPECT_TRUE(run.Logged(L" - Added Access Trusted Location info for all versions from 2007 and greater to be "
                         L"installed during Registry operations later."));
  // Six versions, three roots (the user's, both views of the machine's), two locations.
  EXPECT_EQ(run.install.CreateKeyStatements.size(), 6u * 3u * 2u);
  // Per version and root, each location gets Path, Description and AllowSubfolders, plus one
  // AllowNetworkLocations on the base key: 2×3+1 = 7, so 6×3×7 = 126.
  EXPECT_EQ(run.install.SetValueStatements.size(), 6u * 3u * (2u * 3u + 1u));
  run.Install();

  const std::wstring user14 = base + L"\\Location2", user14Network = base + L"\\Location3";
  EXPECT_EQ(run.Value(RegistryRoot::CurrentUser, user14, L"Path"), TextValue(L"C:\\Program Files\\App\\"));
  EXPECT_EQ(run.Value(RegistryRoot::CurrentUser, user14, L"Description"), TextValue(L"App 1.0"));
  EXPECT_EQ(run.Value(RegistryRoot::CurrentUser, user14, L"AllowSubfolders"), DwordValue(1));
  EXPECT_EQ(run.Value(RegistryRoot::CurrentUser, user14Network, L"Path"), TextValue(L"\\\\server\\share\\db\\"));
  EXPECT_EQ(run.Value(RegistryRoot::CurrentUser, base, L"AllowNetworkLocations"), DwordValue(1));
  EXPECT_EQ(run.Value(RegistryRoot::LocalMachine, base + L"\\Location1", L"Path", RegistryView::Bits32),
            TextValue(L"C:\\Program Files\\App\\"));
  EXPECT_EQ(run.Value(RegistryRoot::LocalMachine, base + L"\\Location0", L"Path", RegistryView::Bits64),
            TextValue(L"C:\\Program Files\\App\\"));
  // In a version with no earlier locations, Location0 holds the program folder and Location1 holds
  // the network folder.
  const std::wstring v18 = L"SOFTWARE\\Microsoft\\Office\\18.0\\Access\\Security\\Trusted Locations\\Location1";
  EXPECT_EQ(run.Value(RegistryRoot::LocalMachine, v18, L"Path", RegistryView::Bits64),
            TextValue(L"\\\\server\\share\\db\\"));

  // All of it goes again with the uninstall, the keys the user had stay.
  run.Uninstall();
  EXPECT_TRUE(run.Has(L"HKEY_CURRENT_USER\\" + base + L"\\Location1"));
  EXPECT_FALSE(run.Has(L"HKEY_CURRENT_USER\\" + base + L"\\Location2"));
  // The whole SOFTWARE\Microsoft tree in the 64-bit view was created by the install, so the
  // uninstall removes all of it. The 32-bit view's Location0 existed before and stays.
  EXPECT_FALSE(run.Has(L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft"));
  EXPECT_TRUE(run.Has(L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Microsoft\\Office\\14.0\\Access\\Security\\"
                      L"Trusted Locations\\Location0"));
  EXPECT_FALSE(run.Has(L"HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Office\\18.0"));
}

TEST(RegistryPhase, AccessTrustedLocationRootsByScopeAndWindows) {
  struct Case {
    const char* name;
    MachineBitness bitness;
    InstallScope scope;
    std::size_t roots;
  };
  const Case cases[] = {
      {"per machine, 64-bit Windows", MachineBitness::Windows64Process32, InstallScope::PerMachine, 3},
      {"per machine, 32-bit Windows: one registry", MachineBitness::Windows32, InstallScope::PerMachine, 2},
      {"per user", MachineBitness::Windows64Process32, InstallScope::PerUser, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegistryRun run(c.bitness);
    run.install.installScope = c.scope;
    // With no folder named, each root gets one location with three values, which gives the counts
    // below.
    run.install.ACCESSTL = L"1";  // switches the locations on without naming a folder
    PrepareAccessTrustedLocations(run.install, run.mm.machine, run.mm.services, nullptr);
    EXPECT_EQ(run.install.CreateKeyStatements.size(), 6u * c.roots);
    EXPECT_EQ(run.install.SetValueStatements.size(), 6u * c.roots * 3u);
  }
  // An empty ACCESSTL adds no statements and logs nothing.
  RegistryRun none;
  PrepareAccessTrustedLocations(none.install, none.mm.machine, none.mm.services, nullptr);
  EXPECT_TRUE(none.install.CreateKeyStatements.empty());
  EXPECT_TRUE(none.phaseLines.empty());
}

// ---- in the install ----

// A silent install writes the package's statements, and the uninstall
// definition file carries their undo lines before the line that removes the
// program's entry.
TEST(RegistryPhase, AnInstallLeavesItsUndoLinesForTheUninstaller) {
  // Runs a full silent install through Installation rather than the phase alone, so the undo lines
  // reach the uninstall definition file written into the program folder.
  Installation run;
  run.Definition(L"", L"<REGISTRY>\r\nCREATEKEY:HKEY_LOCAL_MACHINE\\SOFTWARE\\Demo\r\n"
                      L"SETKEYVALUE:HKEY_LOCAL_MACHINE\\SOFTWARE\\Demo<VALUE>Folder<TO><PROGRAMFOLDER>\r\n"
                      L"</REGISTRY>\r\n");
  ASSERT_EQ(run.Install(), 0) << run.ReturnError();
  RegistryValue value;
  ASSERT_EQ(run.m.registry.QueryValue({RegistryRoot::LocalMachine, L"SOFTWARE\\Demo"}, L"Folder", value),
            platform::kOk);
  EXPECT_EQ(value, TextValue(kProgram));
  const std::wstring file = run.Text(std::wstring(kProgram) + L"\\Tovakun.dat");
  // Each search is wrapped in \r\n so it matches a whole line, and no longer line that only
  // contains it.
  const std::size_t created = file.find(L"\r\nDELETEKEY:[32BIT]HKEY_LOCAL_MACHINE\\SOFTWARE\\Demo\r\n");
  const std::size_t set = file.find(L"\r\nDELETEVALUE:[32BIT]HKEY_LOCAL_MACHINE\\SOFTWARE\\Demo<VALUE>Folder\r\n");
  const std::size_t entry = file.find(L"DELETEKEY:HKEY_LOCAL_MACHINE\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION");
  EXPECT_LT(file.find(L"<REGISTRY>"), created);
  EXPECT_LT(created, set);
  // The undo lines must come before the statement that removes the program's entry under
  // CURRENTVERSION, which must itself be present.
  EXPECT_LT(set, entry);
  EXPECT_NE(entry, std::wstring::npos);
  const std::vector<std::wstring> events = run.Events(run.KeptLog());
  const Lines expected{L" - BEGIN Processing Registry", L" - Processing Registry as 32-Bit"};
  EXPECT_NE(std::search(events.begin(), events.end(), expected.begin(), expected.end()), events.end());
}

}  // namespace
}  // namespace tovak
