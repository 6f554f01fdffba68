#include "platform/win32/version_resource.h"

#include "platform/win32/system_library.h"

namespace tovak::platform::win32 {
namespace {

using GetSizeFn = DWORD(WINAPI*)(LPCWSTR, LPDWORD);
using GetInfoFn = BOOL(WINAPI*)(LPCWSTR, DWORD, DWORD, LPVOID);
using QueryValueFn = BOOL(WINAPI*)(LPCVOID, LPCWSTR, LPVOID*, PUINT);

}  // namespace

std::vector<unsigned char> ReadVersionBlock(const std::wstring& path) {
  auto getSize = SystemLibraryExport<GetSizeFn>(L"version.dll", "GetFileVersionInfoSizeW");
  auto getInfo = SystemLibraryExport<GetInfoFn>(L"version.dll", "GetFileVersionInfoW");
  if (!getSize || !getInfo) return {};
  DWORD ignored = 0;
  DWORD size = getSize(path.c_str(), &ignored);
  std::vector<unsigned char> block(size);
  if (size == 0 || !getInfo(path.c_str(), 0, size, block.data())) return {};
  return block;
}

const void* QueryVersionValue(const std::vector<unsigned char>& block, const wchar_t* subBlock, UINT& length) {
  auto query = SystemLibraryExport<QueryValueFn>(L"version.dll", "VerQueryValueW");
  void* value = nullptr;
  length = 0;
  if (block.empty() || !query || !query(block.data(), subBlock, &value, &length)) return nullptr;
  return value;
}

}  // namespace tovak::platform::win32
