// The services the file phase and the rollback need for shared components
// and fonts: self-registration of a COM component (in the 32-bit form inside
// the process, in the 64-bit form through the system's registration tool),
// the shared DLL reference counter of Windows, and font installation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tovak {

// Results of UpdateSharedDllCount.
constexpr int kSharedCountFailed = 0;
constexpr int kSharedCountWritten = 1;   // incremented, or lowered and still above 0
constexpr int kSharedCountNoUser = 2;    // decremented to 0: the value is gone, the file may go
// No counter to lower: nobody can tell who else uses the file, so it stays.
constexpr int kSharedCountMissing = 3;

// Result of InstallFont when the font is already known to the system.
constexpr int kFontAlreadyInstalled = -2;

class ComponentServices {
 public:
  virtual ~ComponentServices() = default;
  // true when the component's registration (or unregistration) ran to its end.
  virtual bool Register(const std::wstring& path, bool is64Bit) = 0;
  virtual bool Unregister(const std::wstring& path, bool is64Bit) = 0;
  // mode 0 increments (by 2 when there was no counter and the file existed
  // before), -1 decrements (a missing counter stays missing); any other mode
  // gives kSharedCountFailed.
  virtual int UpdateSharedDllCount(const std::wstring& path, bool is64Bit, int mode, bool existedBefore) = 0;
  // The users the counter names now, left unchanged; none when there is no counter.
  virtual std::optional<uint32_t> SharedDllCount(const std::wstring& path, bool is64Bit) = 0;
  // kFontAlreadyInstalled, 0 when not registered, else the number of fonts added.
  virtual int InstallFont(const std::wstring& path, const std::wstring& fileName) = 0;
};

}  // namespace tovak
