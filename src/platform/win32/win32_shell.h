// The shell and the system services around it behind Shell: fonts, System
// Restore (loaded from the system folder when first asked for), the
// shell's change notices and shell links (the ShellLink object through COM).
#pragma once

#include "platform/shell.h"

namespace tovak::platform {

class Win32Shell final : public Shell {
 public:
  bool FontResourceDescription(const std::wstring& path, std::wstring& description) override;
  int AddFontFile(const std::wstring& path) override;
  bool RemoveFontFile(const std::wstring& path) override;
  bool SetRestorePoint(uint32_t eventType, const std::wstring& description, int64_t& sequence) override;
  bool RemoveRestorePoint(int64_t sequence) override;
  void NotifyAssociationsChanged() override;
  bool CreateShellLink(const std::wstring& path, const ShellLink& link) override;
  bool ReadShellLink(const std::wstring& path, ShellLink& link) override;
};

}  // namespace tovak::platform
