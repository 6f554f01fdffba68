/*
 * Drives LoadDefinitionFile on an in-memory machine to pin down which copy of the package
 * definition is read: the embedded resource, the Tovakset.dat file beside Setup, or none at all.
 * The fixture builds one MemoryMachine, a UnicodeFile over it in long-path mode and a
 * DefinitionLoadInput whose source folder and current directory are both C:\Pkg, so each test only
 * adds resources, files and switches before loading. ExitCodeOfLoad turns a refusal into its exit
 * code. A second suite damages a scrambled full definition thousands of times and runs it through
 * the whole reader.
 */
#include "engine/definition/definition_loader.h"

#include <gtest/gtest.h>

#include <random>

#include "core/definition_items.h"
#include "core/definition_settings.h"
#include "core/text_codec.h"
#include "platform/memory/memory_machine.h"
#include "resource_ids.h"

namespace tovak {
namespace {

using platform::MemoryMachine;

class DefinitionLoader : public ::testing::Test {
 protected:
  // files is built from m.machine, so m must be declared before files, as the member order below
  // keeps it. windowsMatches answers true only for the list "7", so an OS-XP condition block is
  // dropped in the encoding test.
  DefinitionLoader() : files(m.machine) {
    files.SetLongPathMode(true);
    m.files.AddFolder(L"C:\\Pkg");
    m.system.SetCurrentDirectory(L"C:\\Pkg");
    input.sourceFolder = L"C:\\Pkg";
    input.windowsMatches = [](const std::wstring& list) { return list == L"7"; };
  }
  // UTF-8 text as it would sit in a file: the byte order mark for kCpUtf8 followed by the encoded
  // text.
  static std::string Utf8(const std::wstring& text) { return ByteOrderMark(kCpUtf8) + EncodeUnicode(kCpUtf8, text); }
  // Returns 0 when the load succeeds and otherwise the problem's exit code; every refusal seen
  // here must carry kDefinitionMissingMessage and leave no file handle open, so a failed search
  // cannot leak a handle.
  int ExitCodeOfLoad() {
    try {
      LoadDefinitionFile(files, m.system, input);
    } catch (const DefinitionProblem& p) {
      EXPECT_EQ(p.message(), kDefinitionMissingMessage);
      EXPECT_EQ(m.files.OpenHandleCount(), 0);
      return p.exitCode();
    }
    return 0;
  }

  MemoryMachine m;
  UnicodeFile files;
  DefinitionLoadInput input;
};

// With builderPresent off and no switch, the embedded resource wins although Tovakset.dat exists;
// lines[1] is checked because the embedded text starts with <PROGRAMINFO>, while the file's NAME
// is its first line.
TEST_F(DefinitionLoader, TheEmbeddedCopyUnlessAFileIsPreferred) {
  m.system.SetResource(kRcDataResourceType, kDefinitionResourceId,
                       ScrambleDefinition(Utf8(L"<PROGRAMINFO>\r\nNAME: Embedded\r\n")));
  m.files.AddFile(L"C:\\Pkg\\Tovakset.dat", Utf8(L"NAME: Beside\r\n"));
  EXPECT_EQ(LoadDefinitionFile(files, m.system, input).lines[1], L"NAME: Embedded");
  // A flag file dropped beside a Setup.exe that carries its definition is
  // someone else's: only the package builder's machine honours it.
  m.files.AddFile(L"C:\\Pkg\\bp-tovaksetflag.dat", "");
  EXPECT_EQ(LoadDefinitionFile(files, m.system, input).lines[1], L"NAME: Embedded");
  // Only builderPresent or the /PS switch makes the loader take the file; that read also sets the
  // UnicodeFile's default code page to the UTF-8 its byte order mark declares.
  input.builderPresent = true;
  EXPECT_EQ(LoadDefinitionFile(files, m.system, input).lines[0], L"NAME: Beside");
  EXPECT_EQ(files.DefaultCodePage(), kCpUtf8);
  // Reset, so the next read depends on the switch alone.
  input.builderPresent = false;
  input.switchText = L"/PS";  // asked for on the command line
  EXPECT_EQ(LoadDefinitionFile(files, m.system, input).lines[0], L"NAME: Beside");
}

// Without an embedded resource, a Tovakset.dat accompanied by bp-tovaksetflag.dat in the current
// directory is read with no builder present and no switch.
TEST_F(DefinitionLoader, FolderPackageIsReadWithItsFlagFile) {
  m.files.AddFile(L"C:\\Pkg\\Tovakset.dat", Utf8(L"NAME: Beside\r\n"));
  m.files.AddFile(L"C:\\Pkg\\bp-tovaksetflag.dat", "");
  EXPECT_EQ(LoadDefinitionFile(files, m.system, input).lines[0], L"NAME: Beside");
}

TEST_F(DefinitionLoader, NoUsableCopyEndsWithExitCode1) {
  // Each refusal below goes through ExitCodeOfLoad, so it also checks the missing-definition
  // message and that no handle stayed open.
  EXPECT_EQ(ExitCodeOfLoad(), 1);  // nothing at all
  m.files.AddFile(L"C:\\Pkg\\Tovakset.dat", Utf8(L"NAME: x\r\n"));
  EXPECT_EQ(ExitCodeOfLoad(), 1);  // a file alone is read only for the builder or with its flag file

  // Looked for in the current directory, read from the source folder.
  m.files.AddFolder(L"C:\\Elsewhere");
  m.files.AddFile(L"C:\\Elsewhere\\Tovakset.dat", "x\r\n");
  m.files.AddFile(L"C:\\Elsewhere\\bp-tovaksetflag.dat", "");
  m.system.SetCurrentDirectory(L"C:\\Elsewhere");
  input.sourceFolder = L"C:\\Setup";
  EXPECT_EQ(ExitCodeOfLoad(), 1);

  m.system.SetResource(kRcDataResourceType, kDefinitionResourceId, "x\r\n");
  m.system.SetCurrentDirectory(L"C:\\");
  input.switchText = L"/PS";  // only the embedded copy, but a file is asked for
  // The refusal must carry exit code 1 and exactly one warning collected before it gave up, whose
  // text names the DecByteArrayBinary module.
  try {
    LoadDefinitionFile(files, m.system, input);
    FAIL() << "read although nothing may be";
  } catch (const DefinitionProblem& p) {
    EXPECT_EQ(p.exitCode(), 1);
    ASSERT_EQ(p.warningsBefore.size(), 1u);
    EXPECT_NE(p.warningsBefore[0].find(L"DecByteArrayBinary module"), std::wstring::npos);
  }
}

// The embedded copy is scrambled UTF-16 big-endian text; the loader takes the encoding from its
// byte order mark, reports it in d.encoding and makes it the UnicodeFile default.
TEST_F(DefinitionLoader, EncodingConditionsAndDiagnosticCopies) {
  std::wstring text = L"<PROGRAMINFO>\r\nIFCONDITION: OS-XP\r\nNAME: Xp\r\n/IFCONDITION\r\nNAME: \u65E5\u672C\r\n";
  m.system.SetResource(kRcDataResourceType, kDefinitionResourceId,
                       ScrambleDefinition(ByteOrderMark(kCpUtf16Be) + EncodeUnicode(kCpUtf16Be, text)));
  // /DATDIAG2 makes the loader write two copies into C:\Pkg: Tovakset-noenc.dat with the whole
  // unscrambled text and Tovakset-noenc-afterprocessing.dat with the lines left after conditions,
  // both in the original encoding with its mark.
  input.switchText = L"/SILENT /DATDIAG2";
  DefinitionLines d = LoadDefinitionFile(files, m.system, input);
  EXPECT_EQ(d.encoding, kCpUtf16Be);
  EXPECT_EQ(files.DefaultCodePage(), kCpUtf16Be);
  // The OS-XP block is dropped together with its IFCONDITION and /IFCONDITION lines, because
  // windowsMatches answers false for that list; the following line survives with its two non-ASCII
  // characters.
  EXPECT_EQ(d.lines, (std::vector<std::wstring>{L"<PROGRAMINFO>", L"NAME: \u65E5\u672C"}));
  std::string all = m.files.Content(L"C:\\Pkg\\Tovakset-noenc.dat");
  std::string kept = m.files.Content(L"C:\\Pkg\\Tovakset-noenc-afterprocessing.dat");
  EXPECT_EQ(all, ByteOrderMark(kCpUtf16Be) + EncodeUnicode(kCpUtf16Be, text));
  EXPECT_EQ(kept, ByteOrderMark(kCpUtf16Be) + EncodeUnicode(kCpUtf16Be, L"<PROGRAMINFO>\r\nNAME: \u65E5\u672C\r\n"));
}

}  // namespace
}  // namespace tovak

namespace tovak {
namespace {

// A few thousand damaged packages through the whole reader, items included:
// each one either reads or ends with a defined problem and exit code 1 or 2,
// never anything else.
TEST(DefinitionReaderRobustness, DamagedPackagesReadOrFailWithADefinedProblem) {
  // The text touches every section and many item forms, including the multi-line blocks closed by
  // /IFCONDITION, /CUSTOMPREREQUISITE, /ENDMSGONSTARTUP, /TASKSCHEDULERITEM and /ACLITEM, so
  // damage can land in any of the parsers.
  const std::wstring text =
      L"<PROGRAMINFO>\r\nNAME: Demo\r\nVERSION: 1.0\r\nTYPE: APPWITHUPGRADE\r\nUPGRADETHIS: Old <RUN> x.exe\r\n"
      L"</PROGRAMINFO>\r\n<PREREQUISITES>\r\nHD: 10M\r\nVIDEORES: 800x600\r\nCUSTOMPREREQUISITE: rt\r\n"
      L"REGISTRY: HKLM\\x<VALUE>v<TYPE>DWORD<IF>>1\r\nIFCONDITION: OS-7\r\nFILE: a.dll\r\n/IFCONDITION\r\n"
      L"/CUSTOMPREREQUISITE\r\n</PREREQUISITES>\r\n<GUI>\r\nGUITYPE: WIZARD4\r\nMSGONSTARTUP: Hi\r\nthere\r\n"
      L"/ENDMSGONSTARTUP\r\n</GUI>\r\n<INSTALL>\r\nERRORGENERATE: 0\r\nbin\\a.exe <TO> <PROGRAMFOLDER>\\a.exe\r\n"
      L"lib\\*.dll <RECURSIVE> <TO> <PROGRAMFOLDER>\\lib <FLAGS> overwrite,attribhidden <NOREG>\r\n</INSTALL>\r\n"
      L"<UPGRADEFILES>\r\nuser.cfg <TO> user.cfg\r\n</UPGRADEFILES>\r\n<LINKS>\r\n<PROGRAMFOLDER>\\a.exe <LOCATION> "
      L"<DESKTOP> <NAME> Demo <ARGUMENTS> /x <ICON> a.exe,1 <WINDOWSTATE> MAX\r\n</LINKS>\r\n<REGISTRY>\r\n"
      L"SETKEYVALUE: [KEEP][64BIT] HKEY_LOCAL_MACHINE\\SOFTWARE\\Demo <VALUE> v <TO> 1 <TYPE> DWORD <IF> >0 "
      L"<USING> f.txt <LINENUM> 2\r\nDELETEVALUE: HKEY_CURRENT_USER\\x <VALUE> (DEFAULT)\r\n</REGISTRY>\r\n"
      L"<UNINSTALLFILES>\r\n<PROGRAMFOLDER>\\cache\r\nKEEP: <PROGRAMFOLDER>\\user.cfg\r\n</UNINSTALLFILES>\r\n"
      L"<UNINSTALLREGISTRY>\r\nDELETEKEY: HKEY_CURRENT_USER\\Demo\r\n</UNINSTALLREGISTRY>\r\n"
      L"<MISCELLANEOUS>\r\nMODIFYRIGHTS: Users <TYPE> ADD <RIGHT> SeBatchLogonRight\r\nTASKSCHEDULERITEM: t\r\n"
      L"APPLIESTO: ALL\r\n/TASKSCHEDULERITEM\r\nACLITEM: a\r\nACLOBJECT: C:\\x\\\r\n/ACLITEM\r\n"
      L"FILETYPEASSOCIATE: .dmo <WITH> a.exe <ICON> a.exe,1\r\n</MISCELLANEOUS>\r\n";
  const std::string scrambled = ScrambleDefinition(ByteOrderMark(kCpUtf16Le) + EncodeUnicode(kCpUtf16Le, text));
  // A fixed seed damages the packages identically on every run, so a failing round number can be
  // reproduced.
  std::mt19937 random(2026);
  int read = 0, refused = 0;
  for (int round = 0; round < 2500; ++round) {
    std::string bytes = scrambled;
    // Each round makes 1 to 6 edits: overwrite one byte with a random value, erase 1 to 40 bytes,
    // or insert up to 40 bytes copied from elsewhere in the same buffer; the loop stops early if
    // erasures empty the buffer.
    for (int e = 1 + static_cast<int>(random() % 6); e > 0 && !bytes.empty(); --e) {
      std::size_t at = random() % bytes.size();
      switch (random() % 3) {
        case 0: bytes[at] = static_cast<char>(random()); break;
        case 1: bytes.erase(at, 1 + random() % 40); break;
        default: bytes.insert(at, bytes.substr(random() % bytes.size(), 1 + random() % 40)); break;
      }
    }
    // A fresh machine per round keeps one damaged package from affecting the next; the input sets
    // no switch and no builder, and only the embedded resource is provided.
    MemoryMachine m;
    UnicodeFile files(m.machine);
    m.system.SetResource(kRcDataResourceType, kDefinitionResourceId, bytes);
    DefinitionLoadInput input;
    input.windowsMatches = [](const std::wstring& list) { return list == L"7"; };
    try {
      DefinitionLines d = LoadDefinitionFile(files, m.system, input);
      InstallerState state;
      FindSections(state, d.lines);
      // ReadSettings runs for pass 0 and then pass 1 before ReadItems, so each later step sees the
      // state the earlier ones built.
      SettingsContext context{input.windowsMatches, 6, 1, [] { return 0.5; }};
      ReadSettings(0, state, d.lines, context);
      ReadSettings(1, state, d.lines, context);
      state.ImpersonateUser = round % 2 == 0;  // the upgrade section's own copy is read too
      ReadItems(state, d.lines, d.upgrade);
      ++read;
    } catch (const DefinitionProblem& p) {
      // Any exception other than DefinitionProblem escapes and fails the test; a DefinitionProblem
      // must carry exit code 1 or 2 and a non-empty message.
      ASSERT_TRUE(p.exitCode() == 1 || p.exitCode() == 2) << "round " << round;
      ASSERT_FALSE(p.message().empty()) << "round " << round;
      ++refused;
    }
  }
  EXPECT_GT(read, 0);     // the damage leaves some packages readable
  EXPECT_GT(refused, 0);  // and breaks others in the defined ways
}

}  // namespace
}  // namespace tovak
