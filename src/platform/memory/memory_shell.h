// The in-memory machine's shell: font files the tests describe, which become
// known to the system once added; a System Restore that is there or not, with
// its calls recorded; a count of the shell's association notices; and shell
// links kept as files of readable "Key=value" lines ("[ShellLink]" first), so
// that a test can read what a link holds from the file alone.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/text_case.h"
#include "platform/memory/memory_file_system.h"
#include "platform/shell.h"

namespace tovak::platform {

class MemoryShell final : public Shell {
 public:
  explicit MemoryShell(MemoryFileSystem& files) : files_(files) {}

  // --- setting up and inspecting ---
  // Fonts: a file that holds `fonts` fonts described as `description`;
  // GetFontResourceInfoW can be made to fail for every file, as under Wine.
  void SetFontFile(const std::wstring& path, const std::wstring& description, int fonts) {
    fontFiles_[ToUpper(path)] = {description, fonts};
  }
  void SetFontInfoAvailable(bool available) { fontInfoAvailable_ = available; }
  bool FontLoaded(const std::wstring& path) const { return loadedFonts_.count(ToUpper(path)) > 0; }
  // System Restore: available or not; the calls made, as "begin <description>",
  // "end <sequence>", "remove <sequence>"; the shell's association notices.
  void SetRestoreAvailable(bool available) { restoreAvailable_ = available; }
  const std::vector<std::wstring>& RestoreCalls() const { return restoreCalls_; }
  int AssociationNotices() const { return associationNotices_; }
  // Shell links: every save fails while set (the file is not written).
  void SetShellLinksFail(bool fail) { shellLinksFail_ = fail; }

  // --- Shell ---
  bool FontResourceDescription(const std::wstring& path, std::wstring& description) override;
  int AddFontFile(const std::wstring& path) override;
  // A loaded font is unloaded.
  bool RemoveFontFile(const std::wstring& path) override { return loadedFonts_.erase(ToUpper(path)) > 0; }
  bool SetRestorePoint(uint32_t eventType, const std::wstring& description, int64_t& sequence) override;
  bool RemoveRestorePoint(int64_t sequence) override;
  void NotifyAssociationsChanged() override { ++associationNotices_; }
  // Written through the file system, so a missing folder or an injected error fails it.
  bool CreateShellLink(const std::wstring& path, const ShellLink& link) override;
  bool ReadShellLink(const std::wstring& path, ShellLink& link) override;

 private:
  MemoryFileSystem& files_;
  std::map<std::wstring, std::pair<std::wstring, int>> fontFiles_;
  std::set<std::wstring> loadedFonts_;
  bool fontInfoAvailable_ = true;
  bool restoreAvailable_ = true;
  std::vector<std::wstring> restoreCalls_;
  int64_t lastRestoreSequence_ = 40;
  int associationNotices_ = 0;
  bool shellLinksFail_ = false;
};

}  // namespace tovak::platform
