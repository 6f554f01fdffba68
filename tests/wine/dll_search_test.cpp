// A DLL planted in the current directory is not loaded by name once the
// search is restricted.
#include "platform/win32/dll_search.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/system_library.h"
#include "platform/win32/win32_api.h"
#include "support/held_file.h"

namespace tovak::platform {
namespace {

TEST(DllSearch, APlantedDllInTheCurrentDirectoryIsNotLoaded) {
  wchar_t temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = std::wstring(temp) + L"tovak-planted-" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring planted = folder + L"\\tovakplanted.dll";
  ASSERT_TRUE(CopyFileW(testing::NextToThisProgram(L"tovak_planted_probe.dll").c_str(), planted.c_str(), FALSE));
  wchar_t previous[MAX_PATH + 1] = {};
  GetCurrentDirectoryW(MAX_PATH, previous);
  ASSERT_TRUE(SetCurrentDirectoryW(folder.c_str()));

  HMODULE before = LoadLibraryW(L"tovakplanted.dll");
  if (before) FreeLibrary(before);
  EXPECT_TRUE(RestrictDllSearchToSystemFolder());
  HMODULE after = LoadLibraryW(L"tovakplanted.dll");
  EXPECT_EQ(after, nullptr) << "the planted DLL was found by name";
  if (after) FreeLibrary(after);
  EXPECT_NE(GetModuleHandleW(L"kernel32.dll"), nullptr);
  EXPECT_NE(LoadLibraryW(L"version.dll"), nullptr);  // system DLLs still load

  SetCurrentDirectoryW(previous);
  DeleteFileW(planted.c_str());
  RemoveDirectoryW(folder.c_str());
  if (!before) GTEST_SKIP() << "this Windows did not load it from the current directory to begin with";
}

// The system libraries the programs load at run time come from the system
// folder: a DLL of the name beside the program or in the current directory is
// never taken, even before the search is restricted.
TEST(SystemLibrary, LoadsFromTheSystemFolderOnly) {
  const std::wstring besideProgram = testing::NextToThisProgram(L"tovaksystemonly.dll");
  ASSERT_TRUE(CopyFileW(testing::NextToThisProgram(L"tovak_planted_probe.dll").c_str(), besideProgram.c_str(), FALSE));
  EXPECT_EQ(win32::SystemLibrary(L"tovaksystemonly.dll"), nullptr) << "a DLL beside the program was taken";
  DeleteFileW(besideProgram.c_str());

  HMODULE version = win32::SystemLibrary(L"version.dll");
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(win32::SystemLibrary(L"VERSION.DLL"), version) << "loaded once, whatever the case";
  wchar_t path[MAX_PATH] = {}, system[MAX_PATH] = {};
  ASSERT_NE(GetModuleFileNameW(version, path, MAX_PATH), 0u);
  ASSERT_NE(GetSystemDirectoryW(system, MAX_PATH), 0u);
  EXPECT_EQ(_wcsnicmp(path, system, wcslen(system)), 0) << std::wstring(path).c_str();
  using GetSizeFn = DWORD(WINAPI*)(LPCWSTR, LPDWORD);
  EXPECT_NE(win32::SystemLibraryExport<GetSizeFn>(L"version.dll", "GetFileVersionInfoSizeW"), nullptr);
  EXPECT_EQ(win32::SystemLibraryExport<GetSizeFn>(L"version.dll", "NoSuchExport"), nullptr);
}

}  // namespace
}  // namespace tovak::platform
