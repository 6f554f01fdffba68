#include "engine/definition/item_reader.h"

#include <gtest/gtest.h>

#include "core/definition_items.h"
#include "core/definition_settings.h"
#include "core/install_item_text.h"
#include "platform/memory/memory_machine.h"
#include "support/file_layer_fixture.h"
#include "support/memory_startup.h"
#include "support/recorded_notices.h"
#include "support/test_helpers.h"

namespace tovak {
namespace {

using platform::MemoryMachine;

// Setup's reading of the items on the in-memory machine, after the macros
// have been expanded: the system folder stands in the lines as a path.
class ItemReaderTest : public ::testing::Test, protected MemoryStartupMachine {
 protected:
  ItemReaderTest() {
    m.files.AddFolder(L"C:\\Windows\\system32");
    m.files.AddFolder(L"C:\\Program Files\\Demo\\bin");
    state.SourceFolder = L"C:\\Pkg";
    state.SystemFolder = L"C:\\Windows\\system32";
  }
  void Read(const std::wstring& sections) {
    definition.lines = testing::Lines(L"<PROGRAMINFO>\nNAME: Demo\n</PROGRAMINFO>\n" + sections);
    FindSections(state, definition.lines);
    ReadSetupItems(state, files, notices, definition);
  }
  std::vector<std::wstring> Targets() const {
    std::vector<std::wstring> targets;
    for (const auto& item : state.InstallFileItems) targets.push_back(item.TargetPath);
    return targets;
  }

  InstallerState state;
  DefinitionLines definition;
};

// The item part of the per-user install check.
TEST_F(ItemReaderTest, APerUserInstallNeedsWritableTargetsAndTheUsersRegistry) {
  m.files.AddFolder(L"C:\\Users\\user\\Tools");
  m.files.AddFolder(L"C:\\Windows\\Fonts");
  m.files.InjectError(platform::FsOp::CreateFolder, L"C:\\Windows\\", 5, 1000);
  state.FontsFolder = L"C:\\Windows\\Fonts";
  struct Case {
    const char* what;
    std::wstring sections;
    bool fontNonAdmin, bypass, macroUsed, allowed;
  } cases[] = {
      {"program folder and a writable folder", L"<INSTALL>\na <TO> <PROGRAMFOLDER>\\a\nb <TO> C:\\Users\\user\\Tools\\b\n</INSTALL>\n",
       false, false, false, true},
      {"a target in the system folder", L"<INSTALL>\nx.dll <TO> C:\\Windows\\system32\\x.dll\n</INSTALL>\n", false, false,
       false, false},
      {"the same with NABYPASSCHECKS", L"<INSTALL>\nx.dll <TO> C:\\Windows\\system32\\x.dll\n</INSTALL>\n", false, true,
       false, true},
      {"a font without FONTNONADMIN", L"<INSTALL>\nf.ttf <TO> C:\\Windows\\Fonts\\f.ttf\n</INSTALL>\n", false, false,
       false, false},
      {"a font with FONTNONADMIN", L"<INSTALL>\nf.ttf <TO> C:\\Windows\\Fonts\\f.ttf\n</INSTALL>\n", true, false, false,
       true},
      {"the user's registry", L"<INSTALL>\na <TO> <PROGRAMFOLDER>\\a\n</INSTALL>\n<REGISTRY>\n"
       L"SETKEYVALUE: HKEY_CURRENT_USER\\Software\\Demo <VALUE> v <TO> 1\n</REGISTRY>\n", false, false, false, true},
      {"the machine's registry", L"<INSTALL>\na <TO> <PROGRAMFOLDER>\\a\n</INSTALL>\n<REGISTRY>\n"
       L"CREATEKEY: HKEY_LOCAL_MACHINE\\Software\\Demo\n</REGISTRY>\n", false, false, false, false},
      {"a machine-wide folder macro was used", L"<INSTALL>\na <TO> <PROGRAMFOLDER>\\a\n</INSTALL>\n", false, false,
       true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    state = InstallerState();
    state.SourceFolder = L"C:\\Pkg";
    state.SystemFolder = L"C:\\Windows\\system32";
    state.FontsFolder = L"C:\\Windows\\Fonts";
    state.FONTNONADMIN = c.fontNonAdmin;
    state.NABYPASSCHECKS = c.bypass;
    state.SystemFolderMacroUsed = c.macroUsed;
    Read(c.sections);
    EXPECT_EQ(ItemsAllowPerUserInstall(state, files), c.allowed);
  }
}

TEST_F(ItemReaderTest, TargetsNamingAnExistingFolderGetTheSourceName) {
  state.UninstallerName = L"Uninstall-Demo.exe";
  Read(L"<INSTALL>\n"
       L"x.dll <TO> C:\\Windows\\system32\n"                 // "<SYSTEMFOLDER>" alone, expanded
       L"bin\\y.dll <TO> C:\\Program Files\\Demo\\bin\\\n"   // a folder with its backslash
       L"z.dll <TO> C:\\Windows\\system32\\z.dll\n"          // already a file path
       L"new.dat <TO> C:\\Program Files\\Demo\\data\n"       // no such folder: a file named "data"
       L"lib\\*.ocx <TO> C:\\Program Files\\Demo\\bin\n"     // wildcards are completed by the reading
       L"r.txt <TO> <PROGRAMFOLDER>\n"
       L"</INSTALL>\n");
  EXPECT_EQ(Targets(), (std::vector<std::wstring>{
                           L"",  // the uninstaller's placeholder stays empty
                           L"C:\\Windows\\system32\\x.dll", L"C:\\Program Files\\Demo\\bin\\y.dll",
                           L"C:\\Windows\\system32\\z.dll", L"C:\\Program Files\\Demo\\data",
                           L"C:\\Program Files\\Demo\\bin\\*.ocx", L"<PROGRAMFOLDER>\\r.txt"}));
}

TEST_F(ItemReaderTest, NoticesAreShownExceptInSilentMode) {
  const std::wstring sections =
      L"<INSTALL>\na <TO> C:\\a\n</INSTALL>\n<REGISTRY>\nSETKEYVALUE: HKEY_CURRENT_USER\\x <TO> 1\n</REGISTRY>\n";
  Read(sections);
  EXPECT_EQ(notices.shown, (std::vector<std::wstring>{std::wstring(L"notice: ") + kRegistryStatementNotice}));
  EXPECT_TRUE(state.SetValueStatements.empty());

  notices.shown.clear();
  state.uiMode = UiMode::Silent;
  Read(sections);
  EXPECT_TRUE(notices.shown.empty());
}

TEST_F(ItemReaderTest, AProblemEndsSetupWithExitCode2) {
  try {
    Read(L"<INSTALL>\n*.dll <TO> C:\\Windows\\System32\n</INSTALL>\n");
    FAIL() << "read a wildcard into the system folder";
  } catch (const FatalCondition& fatal) {
    EXPECT_EQ(fatal.text, kSystemFolderWildcardMessage);
    EXPECT_EQ(fatal.exitCode, exit_code::kDefinitionError);
    EXPECT_FALSE(fatal.messageBox);
  }
}

// What the file phase meets when a target names a folder, on each machine
// (under Wine the real one): the folder counts as an existing file, which the
// phase leaves alone without overwrite mode, and a copy onto it fails. Once
// completed, the same item installs its file.
class FolderTarget : public testing::FileLayerTest {};

TEST_P(FolderTarget, TakesNoFileUntilCompletedWithTheSourceName) {
  const std::wstring source = P(L"pkg\\x.dll"), folder = P(L"sys");
  machine().Put(source, "new");
  machine().Put(folder + L"\\other.dll", "old");
  EXPECT_TRUE(layer().FileExists(folder));
  bool verify = true, copied = false;  // a failed copy returns false or raises an error
  testing::Caught([&] { copied = layer().BestFileCopy(source, folder, verify, false, -1, 0); });
  EXPECT_FALSE(copied);
  EXPECT_TRUE(layer().FolderExists(folder));
  EXPECT_EQ(machine().Get(folder + L"\\other.dll"), "old");

  InstallerState state;
  state.InstallFileItems = {InstallFileItem{source, folder}};
  CompleteFolderTargets(state, layer());
  ASSERT_EQ(state.InstallFileItems[0].TargetPath, folder + L"\\x.dll");
  verify = true;
  EXPECT_TRUE(layer().BestFileCopy(source, state.InstallFileItems[0].TargetPath, verify, false, -1, 0));
  EXPECT_EQ(machine().Get(folder + L"\\x.dll"), "new");
}

TOVAK_ON_EVERY_MACHINE(FolderTarget);

}  // namespace
}  // namespace tovak
