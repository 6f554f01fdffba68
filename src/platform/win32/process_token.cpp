#include "platform/win32/process_token.h"

#include "platform/win32/unique_handle.h"

namespace tovak::platform::win32 {

bool ProcessTokenInformation(TOKEN_INFORMATION_CLASS kind, std::vector<DWORD>& buffer) {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return false;
  UniqueKernelHandle token(raw);
  DWORD size = 0;
  GetTokenInformation(token.Get(), kind, nullptr, 0, &size);
  if (size == 0) return false;
  buffer.assign(size / sizeof(DWORD) + 1, 0);
  return GetTokenInformation(token.Get(), kind, buffer.data(), size, &size) != FALSE;
}

}  // namespace tovak::platform::win32
