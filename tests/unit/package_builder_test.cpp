#include "pack/package_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>

#include "core/definition_file.h"
#include "core/definition_settings.h"
#include "core/definition_items.h"
#include "core/install_item_text.h"
#include "core/text_codec.h"
#include "pack/definition_check.h"
#include "pack/package_files.h"
#include "pack/pe_resources.h"
#include "resource_ids.h"

namespace fs = std::filesystem;

namespace tovak::pack {
namespace {

// A folder of its own for each test, removed with everything in it.
class PackFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> counter{0};
    root_ = fs::temp_directory_path() /
            ("tovak-pack-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
             std::to_string(counter++) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  void Put(const std::string& relative, const std::string& bytes) {
    fs::path path = root_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string Get(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  fs::path root_;
};

const char kGoodDefinition[] =
    "<PROGRAMINFO>\r\nNAME: Demo\r\n</PROGRAMINFO>\r\n<INSTALL>\r\napp.exe <TO> <PROGRAMFOLDER>\r\n</INSTALL>\r\n";

TEST(PackLineEnds, GivesEveryLineCrLfInTheFilesOwnEncoding) {
  struct Case {
    std::string bytes;
    int encoding;
    std::string expected;
    bool converted;
  };
  const std::string u16bom("\xFF\xFE", 2), u16beBom("\xFE\xFF", 2), u8bom("\xEF\xBB\xBF");
  const Case cases[] = {
      {"a\r\nb\r\n", kCpAnsi, "a\r\nb\r\n", false},
      {"a\nb\n", kCpAnsi, "a\r\nb\r\n", true},
      {"a\r\nb", kCpAnsi, "a\r\nb\r\n", true},
      {"a\r", kCpAnsi, "a\r\n", true},
      {"\n\n", kCpAnsi, "\r\n\r\n", true},
      {"\x80 \xE9\n", kCpAnsi, "\x80 \xE9\r\n", true},  // other bytes untouched
      {u8bom + "\xC3\xA9\n", kCpUtf8, u8bom + "\xC3\xA9\r\n", true},
      {u16bom + std::string("a\0\n\0", 4), kCpUtf16Le, u16bom + std::string("a\0\r\0\n\0", 6), true},
      {u16beBom + std::string("\0a", 2), kCpUtf16Be, u16beBom + std::string("\0a\0\r\0\n", 6), true},
      {std::string("\xFF\xFE\0\0a\0\0\0\n\0\0\0", 12), kCpUtf32Le,
       std::string("\xFF\xFE\0\0a\0\0\0\r\0\0\0\n\0\0\0", 16), true},
      // Setup's text ends at its first NUL: what follows is not carried.
      {std::string("a\r\n\0junk", 8), kCpAnsi, "a\r\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "case of encoding " << c.encoding << ", " << c.bytes.size() << " bytes");
    CrLfBytes out = ToCrLfLineEnds(c.bytes, c.encoding);
    EXPECT_EQ(out.bytes, c.expected);
    EXPECT_EQ(out.converted, c.converted);
  }
}

TEST(PackLineEnds, SetupCutsTheConvertedTextIntoTheAuthorsLines) {
  const std::string written = "<PROGRAMINFO>\nNAME: Demo\n</PROGRAMINFO>";
  for (int encoding : {kCpAnsi, kCpUtf8, kCpUtf16Le, kCpUtf16Be}) {
    std::string bytes = IsUnicodeCodePage(encoding) ? ByteOrderMark(encoding) + EncodeUnicode(encoding, DecodeCp1252(written))
                                                    : written;
    ASSERT_EQ(DetectTextEncoding(bytes), encoding);
    std::string converted = ToCrLfLineEnds(bytes, encoding).bytes;
    std::vector<std::wstring> lines = CutDefinitionLines(DecodeDefinitionText(converted, encoding));
    EXPECT_EQ(lines, (std::vector<std::wstring>{L"<PROGRAMINFO>", L"NAME: Demo", L"</PROGRAMINFO>"})) << encoding;
  }
  EXPECT_EQ(DecodeDefinitionText("\x80\x81", kCpAnsi), L"\u20AC\uFFFD");
}

TEST(PackCheck, ReportsEachProblemWithTheFilesLineNumber) {
  struct Case {
    std::string text;
    int line;
    std::wstring message;  // the start of Setup's message
    std::wstring windows;
  };
  const std::string info = "<PROGRAMINFO>\r\nNAME: X\r\n</PROGRAMINFO>\r\n";                   // lines 1-3
  const std::string install = "<INSTALL>\r\na.exe <TO> <PROGRAMFOLDER>\r\n</INSTALL>\r\n";  // 3 lines
  const Case cases[] = {
      {info, 0, kMissingSectionsMessage, L""},
      {"<PROGRAMINFO>\r\nVERSION: 1\r\n</PROGRAMINFO>\r\n" + install, 0, kMissingNameMessage, L""},
      {info + install + "<PREREQUISITES>\r\nHD: 20M\r\nRAM: 512\r\n</PREREQUISITES>\r\n", 9, L"RAM: setting must specify", L""},
      {info + "<PREREQUISITES>\r\nADMINBYNONADMINBACKUP: 1\r\n</PREREQUISITES>\r\n" + install, 5,
       L"Tovakset.dat error: The ADMINBYNONADMINBACKUP", L""},
      {info + "<PREREQUISITES>\r\nCUSTOMPREREQUISITE: Runtime\r\nFILE: x.dll\r\n</PREREQUISITES>\r\n" + install, 5,
       L"TOVAKSET.DAT ERROR: You are missing a closing /CUSTOMPREREQUISITE", L""},
      {info + install + "<MISCELLANEOUS>\r\nKEEPLOGFILE: 0\r\nMODIFYRIGHTS: Users <RIGHT> x\r\n</MISCELLANEOUS>\r\n", 9,
       L"Tovakset.dat ERROR: You are missing a <TYPE> setting", L""},
      {info + install + "<MISCELLANEOUS>\r\nTASKSCHEDULERITEM: Nightly\r\n</MISCELLANEOUS>\r\n", 8,
       L"TOVAKSET.DAT ERROR: You are missing a closing /TASKSCHEDULERITEM", L""},
      // Condition lines are not among Setup's lines; the number is still the file's.
      {info + "IFCONDITION: OS-XP\r\nIFCONDITION: OS-7\r\n/IFCONDITION\r\n" + install +
           "<PREREQUISITES>\r\nDOTNETVERSION: 4\r\n</PREREQUISITES>\r\n", 11, L"DOTNETVERSION is no longer supported", L""},
      {info + "<INSTALL>\r\n*.dll <TO> <SystemFolder>\r\n</INSTALL>\r\n", 5, kSystemFolderWildcardMessage, L""},
      {info + "<INSTALL>\r\nERRORGENERATE: 0\r\n</INSTALL>\r\n", 0, kMissingValuesMessage, L""},
      {info + install + "<UNINSTALLFILES>\r\nx.log\r\nKEEP: *.tmp\r\n</UNINSTALLFILES>\r\n", 9, kKeepFileMessage, L""},
      // A problem of some Windows versions only says which.
      {info + "<INSTALL>\r\na.exe <TO> <PROGRAMFOLDER>\r\nIFCONDITION: OS-XP, OS-VISTA\r\n</INSTALL>\r\n/IFCONDITION\r\n", 0,
       kMissingSectionsMessage, L"every Windows checked but XP, Vista"},
      {info + "<GUI>\r\nIFCONDITION: OS-XP\r\n</GUI>\r\n<PREREQUISITES>\r\n/IFCONDITION\r\nRAM: 1\r\n</PREREQUISITES>\r\n" +
           install, 9, L"RAM: setting must specify", L"XP"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::wstring> warnings;
    std::vector<DefinitionCheckProblem> problems = CheckDefinition(DecodeCp1252(c.text), warnings);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].line, c.line);
    EXPECT_EQ(problems[0].message.rfind(c.message, 0), 0u) << std::string(problems[0].message.begin(), problems[0].message.end());
    EXPECT_EQ(problems[0].windows, c.windows);
  }
}

TEST(PackCheck, AcceptsAGoodDefinitionAndPassesOnSetupsWarnings) {
  std::vector<std::wstring> warnings;
  EXPECT_TRUE(CheckDefinition(DecodeCp1252(kGoodDefinition), warnings).empty());
  EXPECT_TRUE(warnings.empty());
  std::string noUninstaller = kGoodDefinition;
  noUninstaller.insert(noUninstaller.find("</PROGRAMINFO>"), "UNINSTALLSUPPORT: 0\r\n");
  EXPECT_TRUE(CheckDefinition(DecodeCp1252(noUninstaller), warnings).empty());
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].rfind(L"WARNING: No uninstall program", 0), 0u);
}

TEST_F(PackFolder, PlansTheFilesTheItemsName) {
  for (const char* file : {"app.exe", "Bin/a.dll", "Bin/b.DLL", "Bin/readme.txt", "data/x.cfg", "data/sub/y.cfg",
                           "data/sub/deep/z.txt", "Tovakset.dat", "bp-tovaksetflag.dat", "Setup.exe", "out/old.exe"})
    Put(file, file);
  fs::create_directories(root_ / "data" / "empty");
  const std::wstring text =
      L"<PROGRAMINFO>\r\nNAME: X\r\n</PROGRAMINFO>\r\n<INSTALL>\r\n"   // lines 1-4
      L"APP.EXE <TO> <PROGRAMFOLDER>\r\n"                                // 5: any case
      L"bin\\*.dll <TO> <PROGRAMFOLDER>\\bin\r\n"                        // 6
      L"data\\*.cfg<RECURSIVE> <TO> <PROGRAMFOLDER>\\data\r\n"           // 7
      L"TovakInternetUpdater.exe <TO> <PROGRAMFOLDER>\r\n"               // 8: placed by Setup itself
      L"IFCONDITION: OS-XP\r\n"                                          // 9
      L"missing\\*.txt <TO> <PROGRAMFOLDER>\r\n"                         // 10
      L"/IFCONDITION\r\n"                                                // 11
      L"..\\outside.txt <TO> <PROGRAMFOLDER>\r\n"                        // 12
      L"*.* <TO> <PROGRAMFOLDER>\r\n"                                    // 13
      L"</INSTALL>\r\n";
  PackageFilePlan plan = PlanPackageFiles(root_, LinesWhenEveryConditionHolds(text), {root_ / "out"});
  std::vector<std::string> files;
  for (const auto& f : plan.files) files.push_back(f.generic_u8string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"Bin/a.dll", "Bin/b.DLL", "app.exe", "data/sub/y.cfg", "data/x.cfg"}));
  // The recursive item carries its subfolders, the empty one and the one without a match included.
  std::vector<std::string> folders;
  for (const auto& f : plan.folders) folders.push_back(f.generic_u8string());
  std::sort(folders.begin(), folders.end());
  EXPECT_EQ(folders, (std::vector<std::string>{"data/empty", "data/sub", "data/sub/deep"}));
  ASSERT_EQ(plan.problems.size(), 2u);
  EXPECT_EQ(plan.problems[0].line, 10);
  EXPECT_EQ(plan.problems[0].message, L"no file matches missing\\*.txt");
  EXPECT_EQ(plan.problems[1].line, 12);
  EXPECT_EQ(plan.problems[1].message, L"no file matches ..\\outside.txt");
  ASSERT_EQ(plan.notes.size(), 1u);  // *.* met Setup.exe
  EXPECT_EQ(plan.notes[0].line, 13);
}

// Links in the package folder that lead out of it: to a file, to a folder a
// wildcard item lists, and to a folder a recursive walk starts in. A link that
// stays inside is carried. The Windows builds' standard library makes no
// symbolic links (ENOSYS), so the case lives in the native build.
#ifndef _WIN32
TEST_F(PackFolder, RefusesEntriesThatLinkOutsideThePackageFolder) {
  Put("secret/key.txt", "secret");
  Put("secret/deeper/more.txt", "more");
  Put("pkg/app.exe", "app");
  std::error_code ec;
  fs::create_symlink(root_ / "secret" / "key.txt", root_ / "pkg" / "key.txt", ec);
  ASSERT_FALSE(ec) << "this machine cannot make a symbolic link: " << ec.message();
  fs::create_directory_symlink(root_ / "secret", root_ / "pkg" / "docs");
  fs::create_directory_symlink(root_ / "secret", root_ / "pkg" / "tree");
  fs::create_symlink(root_ / "pkg" / "app.exe", root_ / "pkg" / "alias.exe");
  const std::wstring text =
      L"<PROGRAMINFO>\r\nNAME: X\r\n</PROGRAMINFO>\r\n<INSTALL>\r\n"  // lines 1-4
      L"app.exe <TO> <PROGRAMFOLDER>\r\n"                                  // 5
      L"key.txt <TO> <PROGRAMFOLDER>\r\n"                                  // 6
      L"docs\\*.txt <TO> <PROGRAMFOLDER>\\docs\r\n"                      // 7
      L"tree\\*.*<RECURSIVE> <TO> <PROGRAMFOLDER>\\tree\r\n"             // 8
      L"alias.exe <TO> <PROGRAMFOLDER>\r\n"                                // 9
      L"</INSTALL>\r\n";
  PackageFilePlan plan = PlanPackageFiles(root_ / "pkg", LinesWhenEveryConditionHolds(text), {});
  std::vector<std::string> files;
  for (const auto& f : plan.files) files.push_back(f.generic_u8string());
  EXPECT_EQ(files, (std::vector<std::string>{"app.exe", "alias.exe"}));
  EXPECT_TRUE(plan.folders.empty());
  std::vector<int> lines;
  for (const auto& problem : plan.problems) {
    lines.push_back(problem.line);
    EXPECT_NE(problem.message.find(L" leads outside the package folder"), std::wstring::npos);
  }
  EXPECT_EQ(lines, (std::vector<int>{6, 7, 8, 8, 8}));  // line 8: the file, the subfolder and the file in it

  // Nothing of it is written: the builder names the definition file's line.
  Put("pkg/Tovakset.dat", "<PROGRAMINFO>\r\nNAME: X\r\n</PROGRAMINFO>\r\n<INSTALL>\r\n"
                          "key.txt <TO> <PROGRAMFOLDER>\r\n</INSTALL>\r\n");
  PackReport report = BuildPackage({root_ / "pkg" / "Tovakset.dat", root_ / "out", root_ / "no-stub.exe"});
  EXPECT_EQ(report.exitCode, kPackDefinitionProblem);
  ASSERT_EQ(report.errors.size(), 1u);
  EXPECT_EQ(report.errors[0].rfind(TextFromPath(root_ / "pkg" / "Tovakset.dat") + L":5: key.txt leads outside", 0), 0u);
  EXPECT_FALSE(fs::exists(root_ / "out"));
}
#endif

TEST_F(PackFolder, WritesNothingForADefinitionWithProblems) {
  Put("pkg/Tovakset.dat", "<PROGRAMINFO>\nNAME: X\n</PROGRAMINFO>\n<INSTALL>\nnone.txt <TO> <PROGRAMFOLDER>\n</INSTALL>\n");
  PackReport report = BuildPackage({root_ / "pkg" / "Tovakset.dat", root_ / "out", root_ / "no-stub.exe"});
  EXPECT_EQ(report.exitCode, kPackDefinitionProblem);
  ASSERT_EQ(report.errors.size(), 1u);
  EXPECT_EQ(report.errors[0], TextFromPath(root_ / "pkg" / "Tovakset.dat") + L":5: no file matches none.txt");
  ASSERT_FALSE(report.out.empty());
  EXPECT_NE(report.out[0].find(L"converted line ends to CR LF"), std::wstring::npos);
  EXPECT_FALSE(fs::exists(root_ / "out"));

  Put("pkg/none.txt", "x");
  report = BuildPackage({root_ / "pkg" / "Tovakset.dat", root_ / "out", root_ / "no-stub.exe"});
  EXPECT_EQ(report.exitCode, kPackUsageOrFileError);
  ASSERT_EQ(report.errors.size(), 1u);
  EXPECT_NE(report.errors[0].find(L"cannot read the Setup.exe to pack into"), std::wstring::npos);
  EXPECT_FALSE(fs::exists(root_ / "out" / "Setup.exe"));
}

#ifdef TOVAK_PE_FIXTURES
TEST_F(PackFolder, EmbedsTheScrambledDefinitionAndCopiesTheFiles) {
  std::string definition = std::string(kGoodDefinition);
  definition.pop_back();
  definition.pop_back();  // no final line end
  definition.insert(definition.find("</INSTALL>"), "docs\\*.txt <TO> <PROGRAMFOLDER>\\docs\r\n");
  Put("pkg/Tovakset.dat", definition);
  Put("pkg/app.exe", "app");
  Put("pkg/docs/read me.txt", "readme");
  std::string stub = Get(fs::path(TOVAK_PE_FIXTURES) / "pe32_fixture.exe");
  ASSERT_FALSE(stub.empty());
  Put("stub/Setup.exe", SetResource(stub, kRtRcData, kDefinitionResourceId, 0, "an older definition"));

  PackReport report = BuildPackage({root_ / "pkg" / "Tovakset.dat", root_ / "dist", root_ / "stub" / "Setup.exe"});
  ASSERT_EQ(report.exitCode, kPackOk) << (report.errors.empty() ? "" : std::string(report.errors[0].begin(), report.errors[0].end()));
  std::string packed = Get(root_ / "dist" / "Setup.exe");
  std::optional<std::string> embedded = FindResourceData(packed, kRtRcData, kDefinitionResourceId);
  ASSERT_TRUE(embedded.has_value());
  EXPECT_EQ(DecByteArrayBinary(*embedded, false), definition + "\r\n");
  EXPECT_TRUE(ChecksumIsValid(packed));
  EXPECT_EQ(Get(root_ / "dist" / "app.exe"), "app");
  EXPECT_EQ(Get(root_ / "dist" / "docs" / "read me.txt"), "readme");
  EXPECT_FALSE(fs::exists(root_ / "dist" / "Tovakset.dat"));

  Put("bad-stub.exe", "MZ but nothing more");
  report = BuildPackage({root_ / "pkg" / "Tovakset.dat", root_ / "dist2", root_ / "bad-stub.exe"});
  EXPECT_EQ(report.exitCode, kPackUsageOrFileError);
  ASSERT_EQ(report.errors.size(), 1u);
  EXPECT_NE(report.errors[0].find(TextFromPath(root_ / "bad-stub.exe") + L": not a Setup.exe that can be packed"),
            std::wstring::npos);
}
#endif

}  // namespace
}  // namespace tovak::pack
