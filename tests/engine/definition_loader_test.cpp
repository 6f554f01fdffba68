#include "engine/definition_loader.h"

#include <gtest/gtest.h>

#include "core/definition_settings.h"
#include "core/text_codec.h"
#include "platform/memory/memory_system.h"

namespace tovak {
namespace {

using platform::MemoryMachine;

class DefinitionLoader : public ::testing::Test {
 protected:
  DefinitionLoader() : files({m.files, m.system}) {
    files.SetLongPathMode(true);
    m.files.AddFolder(L"C:\\Pkg");
    m.system.SetCurrentDirectory(L"C:\\Pkg");
    input.sourceFolder = L"C:\\Pkg";
    input.windowsMatches = [](const std::wstring& list) { return list == L"7"; };
  }
  static std::string Utf8(const std::wstring& text) { return ByteOrderMark(kCpUtf8) + EncodeUnicode(kCpUtf8, text); }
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

TEST_F(DefinitionLoader, TheEmbeddedCopyUnlessAFileIsPreferred) {
  m.system.SetResource(L"#10", 17, ScrambleDefinition(Utf8(L"<PROGRAMINFO>\r\nNAME: Embedded\r\n")));
  m.files.AddFile(L"C:\\Pkg\\Tovakset.dat", Utf8(L"NAME: Beside\r\n"));
  EXPECT_EQ(LoadDefinitionFile(files, m.system, input).lines[1], L"NAME: Embedded");
  m.files.AddFile(L"C:\\Pkg\\bp-tovaksetflag.dat", "");
  EXPECT_EQ(LoadDefinitionFile(files, m.system, input).lines[0], L"NAME: Beside");
  EXPECT_EQ(files.DefaultCodePage(), kCpUtf8);
}

TEST_F(DefinitionLoader, NoUsableCopyEndsWithExitCode1) {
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

  m.system.SetResource(L"#10", 17, "x\r\n");
  m.system.SetCurrentDirectory(L"C:\\");
  input.switchText = L"/PS";  // only the embedded copy, but a file is asked for
  try {
    LoadDefinitionFile(files, m.system, input);
    FAIL() << "read although nothing may be";
  } catch (const DefinitionProblem& p) {
    EXPECT_EQ(p.exitCode(), 1);
    ASSERT_EQ(p.warningsBefore.size(), 1u);
    EXPECT_NE(p.warningsBefore[0].find(L"DecByteArrayBinary module"), std::wstring::npos);
  }
}

TEST_F(DefinitionLoader, EncodingConditionsAndDiagnosticCopies) {
  std::wstring text = L"<PROGRAMINFO>\r\nIFCONDITION: OS-XP\r\nNAME: Xp\r\n/IFCONDITION\r\nNAME: \u65E5\u672C\r\n";
  m.system.SetResource(L"#10", 17, ScrambleDefinition(ByteOrderMark(kCpUtf16Be) + EncodeUnicode(kCpUtf16Be, text)));
  input.switchText = L"/SILENT /DATDIAG2";
  DefinitionLines d = LoadDefinitionFile(files, m.system, input);
  EXPECT_EQ(d.encoding, kCpUtf16Be);
  EXPECT_EQ(files.DefaultCodePage(), kCpUtf16Be);
  EXPECT_EQ(d.lines, (std::vector<std::wstring>{L"<PROGRAMINFO>", L"NAME: \u65E5\u672C"}));
  std::string all = m.files.Content(L"C:\\Pkg\\Tovakset-noenc.dat");
  std::string kept = m.files.Content(L"C:\\Pkg\\Tovakset-noenc-afterprocessing.dat");
  EXPECT_EQ(all, ByteOrderMark(kCpUtf16Be) + EncodeUnicode(kCpUtf16Be, text));
  EXPECT_EQ(kept, ByteOrderMark(kCpUtf16Be) + EncodeUnicode(kCpUtf16Be, L"<PROGRAMINFO>\r\nNAME: \u65E5\u672C\r\n"));
}

}  // namespace
}  // namespace tovak
