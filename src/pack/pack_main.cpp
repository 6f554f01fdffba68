// tovak-pack: the package builder's command line. The work is BuildPackage's.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/text_codec.h"
#include "pack/package_builder.h"
#include "pack/package_files.h"
#include "resource_ids.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;
using namespace tovak;
using namespace tovak::pack;

namespace {

static_assert(kDefinitionResourceId == 17, "the help below names the resource the definition goes into");
const wchar_t kHelp[] =
    L"Usage: tovak-pack [--stub <Setup.exe>] <definition file> <output folder>\n"
    L"\n"
    L"Turns a plain definition file (Tovakset.dat) and the files its <INSTALL> items name into a\n"
    L"distribution folder:\n"
    L"  <output folder>\\Setup.exe   a copy of Setup.exe with the definition file scrambled and\n"
    L"                              embedded as resource RCDATA 17 (one already there is replaced)\n"
    L"  <output folder>\\...         every file the <INSTALL> items name, copied from the definition\n"
    L"                              file's folder at the same relative path; wildcard names (*.dll,\n"
    L"                              *.*) and <RECURSIVE> select files as Setup does, names match\n"
    L"                              without regard to case\n"
    L"The definition file itself, bp-tovaksetflag.dat and a Setup.exe beside it are not copied.\n"
    L"\n"
    L"First the definition is read the way Setup reads it (lines, IFCONDITION blocks on each Windows\n"
    L"version from 2000 to Server 2019, sections, settings, the <INSTALL> item checks), and every\n"
    L"problem is reported on standard error as <file>:<line>: <message> (or <file>: <message> when it\n"
    L"belongs to no one line); a source that names no file is one too. Nothing is written then.\n"
    L"Setup cuts its definition text at line feeds and drops the character before each, so the\n"
    L"embedded text always has CR LF line ends and a final CR LF, in the file's own encoding; when the\n"
    L"file had bare line feeds or no final line end, this is said on standard output. The file on disk\n"
    L"is left as it is.\n"
    L"\n"
    L"Options:\n"
    L"  --stub <path>   the Setup.exe to pack into. Without it: Setup.exe beside tovak-pack, else the\n"
    L"                  Setup.exe of the 32-bit Windows build this tovak-pack was built with:\n"
    L"                  " TOVAK_PACK_DEFAULT_STUB_TEXT L"\n"
    L"                  A stub that is not a Windows program, or is signed, is refused.\n"
    L"  --help          this text\n"
    L"\n"
    L"Exit codes: 0 packed; 1 bad command line, a file that cannot be read or written, or an unusable\n"
    L"Setup.exe; 2 the definition file has problems (Setup would not read it) or an item names no file.\n";

void Print(std::FILE* stream, const std::wstring& line) {
  std::string bytes = EncodeUnicode(kCpUtf8, line + L"\n");
  std::fwrite(bytes.data(), 1, bytes.size(), stream);
}

fs::path OwnFolder() {
#ifdef _WIN32
  std::wstring path(4096, L'\0');
  path.resize(GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size())));
  return fs::path(path).parent_path();
#else
  std::error_code ec;
  return fs::read_symlink("/proc/self/exe", ec).parent_path();
#endif
}

fs::path DefaultStub() {
  std::error_code ec;
  fs::path beside = OwnFolder() / "Setup.exe";
  if (!OwnFolder().empty() && fs::is_regular_file(beside, ec)) return beside;
  return PathFromText(TOVAK_PACK_DEFAULT_STUB_TEXT);
}

int Run(const std::vector<std::wstring>& args) {
  PackRequest request;
  std::vector<std::wstring> positional;
  bool stubGiven = false;
  for (std::size_t k = 0; k < args.size(); ++k) {
    if (args[k] == L"--help" || args[k] == L"-h" || args[k] == L"/?") {
      Print(stdout, kHelp);
      return kPackOk;
    }
    if (args[k] == L"--stub" && k + 1 < args.size()) {
      request.stub = PathFromText(args[++k]);
      stubGiven = true;
    } else if (args[k].rfind(L"--", 0) == 0) {
      Print(stderr, L"tovak-pack: unknown option " + args[k] + L" (see tovak-pack --help)");
      return kPackUsageOrFileError;
    } else {
      positional.push_back(args[k]);
    }
  }
  if (positional.size() != 2) {
    Print(stderr, L"Usage: tovak-pack [--stub <Setup.exe>] <definition file> <output folder> (see --help)");
    return kPackUsageOrFileError;
  }
  request.definition = PathFromText(positional[0]);
  request.output = PathFromText(positional[1]);
  if (!stubGiven) request.stub = DefaultStub();
  PackReport report = BuildPackage(request);
  for (const auto& line : report.out) Print(stdout, line);
  for (const auto& line : report.errors) Print(stderr, line);
  return report.exitCode;
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) { return Run(std::vector<std::wstring>(argv + 1, argv + argc)); }
#else
int main(int argc, char** argv) {
  std::vector<std::wstring> args;
  for (int k = 1; k < argc; ++k) args.push_back(DecodeUnicode(kCpUtf8, argv[k]));
  return Run(args);
}
#endif
