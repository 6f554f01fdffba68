// The machine's folders as Setup resolves them, on the in-memory machine.
#include "engine/definition/folder_macros.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/memory/memory_machine.h"

namespace tovak {
namespace {

using platform::MachineBitness;
using platform::MemoryMachine;
using platform::RegistryKey;
using platform::RegistryRoot;
using platform::RegistryView;

// Wires up the services the folder resolvers need over one MemoryMachine; files, os, redirection
// and launcher are built from m and services from them, so the member order matters. D: and E: are
// added as volumes so folders on them can exist.
struct Machine {
  Machine() : files(m.machine) {
    files.SetLongPathMode(true);
    m.files.AddVolume(L"D:");
    m.files.AddVolume(L"E:");
  }
  // The services, with the Windows version detected afresh.
  Services& Detected() {
    os.Detect();
    return services;
  }
  // Creates the key first, in the chosen registry view, then sets a text value in it; whether the
  // key was new is ignored.
  void SetText(RegistryRoot root, const std::wstring& key, const std::wstring& name, const std::wstring& text,
               RegistryView view = RegistryView::Default) {
    bool created = false;
    m.registry.CreateKey(RegistryKey{root, key, view}, created);
    m.registry.SetValue(RegistryKey{root, key, view}, name, TextValue(text));
  }

  MemoryMachine m;
  UnicodeFile files;
  OSInfoReboot os{m.system};
  Win64Redirection redirection{m.system};
  ProgramLauncher launcher{files, m.system, m.programStart, &m.processes};
  NoRunLog noLog;
  Services services{files, os, redirection, launcher, noLog};
  InstallerState state;
};

TEST(FolderMacros, SystemFoldersOfWindows10) {
  // A 32-bit process on 64-bit Windows: SystemFolder is the native system32 and SystemFolder32 is
  // SysWOW64, the trailing backslash of TEMP is dropped, and the work folder starts out equal to
  // the temp folder.
  Machine w;
  w.m.system.SetBitness(MachineBitness::Windows64Process32);
  w.m.system.SetEnvironment(L"TEMP", L"C:\\Users\\user\\AppData\\Local\\Temp\\");
  ResolveSystemFolders(w.state, w.m.machine, w.Detected());
  EXPECT_EQ(w.state.WindowsFolder, L"C:\\Windows");
  EXPECT_EQ(w.state.SystemFolder, L"C:\\Windows\\system32");
  EXPECT_EQ(w.state.SystemFolder32, L"C:\\Windows\\SysWOW64");
  EXPECT_EQ(w.state.TempFolder, L"C:\\Users\\user\\AppData\\Local\\Temp");
  EXPECT_EQ(w.state.FontsFolder, L"C:\\Windows\\Fonts");
  EXPECT_EQ(w.state.CommonAppDataFolder, L"C:\\ProgramData");
  EXPECT_EQ(w.state.WorkFolder, w.state.TempFolder);
}

// Each folder falls back step by step when Windows cannot tell it.
TEST(FolderMacros, SystemFolderFallbacks) {
  // Each row empties some sources: special folders 0x24 and 0x25, the Windows and system directory
  // calls, the TEMP variable, and special folders 0x14 and 0x23; major is the Windows major
  // version.
  struct Case {
    const char* what;
    bool shellWindows, shellSystem, directories, temp, shellFolders;
    int major;
    std::wstring windows, system, tempFolder, fonts, commonAppData, work;
  } cases[] = {
      {"no shell system folder: both from the Windows calls", true, false, true, true, true, 10, L"D:\\WINNT",
       L"D:\\WINNT\\system32", L"C:\\T", L"C:\\Windows\\Fonts", L"C:\\ProgramData", L"C:\\T"},
      {"nothing from the shell", false, false, true, true, false, 10, L"D:\\WINNT", L"D:\\WINNT\\system32",
       L"C:\\T", L"C:\\WINDOWS\\Fonts", L"C:\\ProgramData", L"C:\\T"},
      {"nothing at all, Windows XP", false, false, false, false, false, 5, L"C:\\WINDOWS", L"C:\\WINDOWS\\SYSTEM",
       L"C:\\WINDOWS\\TEMP", L"C:\\WINDOWS\\Fonts", L"C:\\Documents and Settings\\All Users\\Application Data",
       L"C:\\WINDOWS\\TEMP"},
      {"the Windows calls fail: the shell's Windows folder stays", true, false, false, true, true, 10, L"C:\\Windows",
       L"C:\\WINDOWS\\SYSTEM", L"C:\\T", L"C:\\Windows\\Fonts", L"C:\\ProgramData", L"C:\\T"},
  };
  // Without a shell system folder both folders come from the directory calls even though the
  // shell's Windows folder exists. When only the directory calls fail, the shell's C:\Windows
  // stays but the system folder falls back to C:\WINDOWS\SYSTEM. With nothing at all on major 5,
  // the fixed C:\WINDOWS tree and the Documents and Settings common data path are used.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine w;
    WindowsVersion version;
    version.major = c.major, version.platformId = kPlatformNt;
    w.m.system.SetVersion(version);
    if (!c.shellWindows) w.m.system.SetSpecialFolder(0x24, L"");
    if (!c.shellSystem) w.m.system.SetSpecialFolder(0x25, L"");
    if (!c.shellFolders) {
      w.m.system.SetSpecialFolder(0x14, L"");
      w.m.system.SetSpecialFolder(0x23, L"");
    }
    // The directory calls answer D:\WINNT and its system32, so a D: result shows that those calls
    // were used rather than the shell.
    w.m.system.SetWindowsDirectories(c.directories ? L"D:\\WINNT" : L"", c.directories ? L"D:\\WINNT\\system32" : L"");
    w.m.system.SetEnvironment(L"TEMP", c.temp ? L"C:\\T" : L"");
    ResolveSystemFolders(w.state, w.m.machine, w.Detected());
    EXPECT_EQ(w.state.WindowsFolder, c.windows);
    EXPECT_EQ(w.state.SystemFolder, c.system);
    EXPECT_EQ(w.state.SystemFolder32, L"");  // 32-bit Windows
    EXPECT_EQ(w.state.TempFolder, c.tempFolder);
    EXPECT_EQ(w.state.FontsFolder, c.fonts);
    EXPECT_EQ(w.state.CommonAppDataFolder, c.commonAppData);
    EXPECT_EQ(w.state.WorkFolder, c.work);
  }
}

TEST(FolderMacros, ProgramFilesFolders) {
  const std::wstring kCurrentVersion = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
  // A 32-bit install on 64-bit Windows takes the (x86) folders. A 64-bit install from a 32-bit
  // Setup reads ProgramFilesDir and CommonFilesDir from the 64-bit registry view, dropping a
  // trailing backslash; without them it takes the path before (x86), and both folders stay empty
  // when that native Common Files folder is missing. A 64-bit Setup needs no registry value.
  struct Case {
    const char* what;
    MachineBitness bitness;
    bool installAs64Bit, registry, nativeFolders;
    std::wstring programFiles, commonFiles;
  } cases[] = {
      {"32-bit Windows", MachineBitness::Windows32, true, true, true, L"C:\\Program Files",
       L"C:\\Program Files\\Common Files"},
      {"a 32-bit install on 64-bit Windows", MachineBitness::Windows64Process32, false, true, true,
       L"C:\\Program Files (x86)", L"C:\\Program Files (x86)\\Common Files"},
      {"a 64-bit install: the 64-bit view's folders", MachineBitness::Windows64Process32, true, true, true,
       L"D:\\Programs64", L"D:\\Programs64\\Shared"},
      {"a 64-bit install without them: the path before (x86)", MachineBitness::Windows64Process32, true, false,
       true, L"C:\\Program Files", L"C:\\Program Files\\Common Files"},
      {"... where that folder is missing too", MachineBitness::Windows64Process32, true, false, false, L"", L""},
      {"a 64-bit Setup sees the 64-bit folders itself", MachineBitness::Windows64Process64, true, false, true,
       L"C:\\Program Files", L"C:\\Program Files\\Common Files"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine w;
    w.m.system.SetBitness(c.bitness);
    w.state.INSTALLAS64BIT = c.installAs64Bit;
    // The (x86) Common Files and D:\Programs64\Shared folders exist in every row; only the native
    // Common Files folder varies.
    w.m.files.AddFolder(L"C:\\Program Files (x86)\\Common Files");
    w.m.files.AddFolder(L"D:\\Programs64\\Shared");
    if (c.nativeFolders) w.m.files.AddFolder(L"C:\\Program Files\\Common Files");
    if (c.registry) {
      w.SetText(RegistryRoot::LocalMachine, kCurrentVersion, L"ProgramFilesDir", L"D:\\Programs64\\",
                RegistryView::Bits64);
      w.SetText(RegistryRoot::LocalMachine, kCurrentVersion, L"CommonFilesDir", L"D:\\Programs64\\Shared",
                RegistryView::Bits64);
    }
    ResolveProgramFilesFolders(w.state, w.m.machine, w.Detected());
    EXPECT_EQ(w.state.ProgramFilesFolder, c.programFiles);
    EXPECT_EQ(w.state.CommonFilesFolder, c.commonFiles);
  }
}

TEST(FolderMacros, ProgramFilesFromTheRegistryWhenTheShellHasNone) {
  // With special folder 0x26 emptied, ProgramFilesDir in the default view is taken, but only once
  // that folder exists; the second call shows the state is set afresh on each call.
  Machine w;
  w.m.system.SetSpecialFolder(0x26, L"");
  w.SetText(RegistryRoot::LocalMachine, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", L"ProgramFilesDir",
            L"E:\\Apps");
  ResolveProgramFilesFolders(w.state, w.m.machine, w.Detected());
  EXPECT_EQ(w.state.ProgramFilesFolder, L"");  // the folder does not exist
  w.m.files.AddFolder(L"E:\\Apps");
  ResolveProgramFilesFolders(w.state, w.m.machine, w.Detected());
  EXPECT_EQ(w.state.ProgramFilesFolder, L"E:\\Apps");
}

TEST(FolderMacros, AccessFolder) {
  const std::wstring office16 = L"SOFTWARE\\Microsoft\\Office\\16.0\\Access\\InstallRoot";
  // CurVer under Access.Application names the installed version; for 16 the Path under
  // Office\16.0\Access\InstallRoot is used, from the default view or, on 64-bit Windows, the
  // 64-bit view, without its trailing backslash. An unknown version such as 13, or no CurVer at
  // all, leaves the fallback passed last, here C:\Checker.
  struct Case {
    const char* what;
    std::wstring curVer;
    bool windows64, nativePath, path64;
    std::wstring folder;
  } cases[] = {
      {"Access 2016", L"Access.Application.16", false, true, false, L"C:\\Office\\Root\\Office16"},
      {"only in the 64-bit view", L"Access.Application.16", true, false, true, L"D:\\Office64"},
      {"an unknown version", L"Access.Application.13", false, true, false, L"C:\\Checker"},
      {"no Access", L"", false, false, false, L"C:\\Checker"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine w;
    w.m.system.SetBitness(c.windows64 ? MachineBitness::Windows64Process32 : MachineBitness::Windows32);
    if (!c.curVer.empty()) w.SetText(RegistryRoot::ClassesRoot, L"Access.Application\\CurVer", L"", c.curVer);
    if (c.nativePath) w.SetText(RegistryRoot::LocalMachine, office16, L"Path", L"C:\\Office\\Root\\Office16\\");
    if (c.path64) w.SetText(RegistryRoot::LocalMachine, office16, L"Path", L"D:\\Office64\\", RegistryView::Bits64);
    ResolveAccessFolder(w.state, w.m.machine, w.Detected(), L"C:\\Checker");
    EXPECT_EQ(w.state.AccessFolder, c.folder);
  }
}

}  // namespace
}  // namespace tovak
