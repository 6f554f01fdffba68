// A machine with a folder package of nested files in the Downloads folder,
// installed by an administrator through Setup's start-up and its unattended
// install, as Setup.exe runs them.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/text_codec.h"
#include "engine/setup/setup_startup.h"
#include "engine/setup/unattended_install.h"
#include "support/memory_startup.h"

namespace tovak {

inline constexpr wchar_t kPackage[] = L"C:\\Users\\user\\Downloads\\Pkg";
inline constexpr wchar_t kTemp[] = L"C:\\Users\\user\\AppData\\Local\\Temp";
inline constexpr wchar_t kProgram[] = L"C:\\Program Files\\Demo 1.0";

inline std::string Utf8(const std::wstring& text) { return EncodeUnicode(kCpUtf8, text); }

// Setup.exe of the package, as its start-up knows itself.
inline SetupIdentity PackageSetup() {
  SetupIdentity identity;
  identity.folder = kPackage;
  identity.baseName = L"Setup";
  identity.major = 1;
  return identity;
}

// A folder package with nested files, installed by an administrator from the Downloads folder.
struct Installation : MemoryStartupMachine {
  Installation() {
    AddFolderPackage(*this, kPackage, kTemp);
    m.files.AddFile(std::wstring(kPackage) + L"\\TovakUninstaller.exe", "MZ uninstaller");
    m.files.AddFile(std::wstring(kPackage) + L"\\a.txt", "alpha");
    m.files.AddFile(std::wstring(kPackage) + L"\\docs\\b.txt", "beta");
    m.files.AddFile(std::wstring(kPackage) + L"\\docs\\deep\\c.txt", "gamma");
    m.system.SetAdministrator(true, 1);
    os.Detect();
  }

  void Definition(const std::wstring& extra = L"", const std::wstring& sections = L"",
                  const std::wstring& moreItems = L"") {
    m.files.AddFile(std::wstring(kPackage) + L"\\Tovakset.dat",
                    Utf8(L"<PROGRAMINFO>\r\nNAME: Demo\r\nVERSION: 1.0\r\n" + extra + L"</PROGRAMINFO>\r\n" +
                         L"<INSTALL>\r\na.txt <TO> <PROGRAMFOLDER>\\a.txt\r\n"
                         L"docs\\*.*<RECURSIVE> <TO> <PROGRAMFOLDER>\\docs\r\n" + moreItems +
                         L"</INSTALL>\r\n" + sections));
  }

  // Start-up and the unattended install as Setup runs them; the exit code it ends with.
  int Install(const std::wstring& switches = L"/SILENT") {
    m.system.SetCommandLine(L"\"" + std::wstring(kPackage) + L"\\Setup.exe\" " + switches);
    const SetupIdentity identity = PackageSetup();
    InstallLog installLog(state, machine, files, os);
    runLog.target = &installLog;
    SetupStartup startup(state, machine, services, notices, installLog, identity);
    std::optional<FatalCondition> fatal = FatalOf([&] {
      startup.Load();
      startup.RunInitialLoad();
      startup.LaunchInstaller();
    });
    runLog.target = nullptr;
    if (fatal) ReportFatal(state, *fatal, notices, files, kTemp);
    return state.ExitCode;
  }

  std::wstring Text(const std::wstring& path) {
    int codePage = 0;
    bool bom = false;
    return files.FileExists(path) ? files.GetContents(path, codePage, kCpDefault, bom) : L"";
  }
  std::vector<std::wstring> LogLines(const std::wstring& path) {
    std::wstring text = Text(path);
    std::vector<std::wstring> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(L"\r\n", start)) != std::wstring::npos; start = end + 2)
      lines.push_back(text.substr(start, end - start));
    return lines;
  }
  // The log's lines from their " - " on (the date and time cut off).
  std::vector<std::wstring> Events(const std::wstring& path) {
    std::vector<std::wstring> events;
    for (const std::wstring& line : LogLines(path)) {
      std::size_t at = line.find(L" - ");
      if (at != std::wstring::npos) events.push_back(line.substr(at));
    }
    return events;
  }
  std::wstring KeptLog() { return std::wstring(kProgram) + L"\\TovakLastInstallLog.txt"; }
  std::wstring ReturnError() { return Text(std::wstring(kTemp) + L"\\tovakreturnerror.dat"); }
  // What lies in the temp folder besides logs and the return-error file.
  std::size_t TempLeftovers() {
    std::vector<platform::FindEntry> entries;
    m.files.FindFiles(std::wstring(kTemp) + L"\\*", entries);
    return std::count_if(entries.begin(), entries.end(), [](const platform::FindEntry& e) {
      return e.name != L"." && e.name != L".." && e.name.rfind(L"Install Log", 0) != 0 &&
             e.name != L"tovakreturnerror.dat";
    });
  }

  InstallerState state;
};

}  // namespace tovak
