/*
 * Stands in for shell services on top of the memory file system and in-memory tables. Shell links
 * are written as small UTF-8 text files of key=value lines under a header, and read back the same
 * way. A font counts as loaded only after AddFontFile succeeds on an existing file with a font set
 * up for it. Restore-point calls are logged as text, and one flag decides their outcome.
 */
#include "platform/memory/memory_shell.h"

#include "core/text_codec.h"
#include "core/version_spec.h"

namespace tovak::platform {

namespace {

const wchar_t kShellLinkHeader[] = L"[ShellLink]";

std::wstring ShellLinkText(const ShellLink& link) {
  // Every field is written, even when empty, each on its own CR LF line, in the key=value form
  // that ReadShellLinkLine parses.
  return std::wstring(kShellLinkHeader) + L"\r\nTarget=" + link.target + L"\r\nArguments=" + link.arguments +
         L"\r\nWorkingFolder=" + link.workingFolder + L"\r\nIconFile=" + link.iconFile +
         L"\r\nIconIndex=" + std::to_wstring(link.iconIndex) + L"\r\nShowCommand=" +
         std::to_wstring(link.showCommand) + L"\r\nDescription=" + link.description + L"\r\n";
}

void ReadShellLinkLine(const std::wstring& line, ShellLink& link) {
  const std::size_t equals = line.find(L'=');
  // Lines without '=', the header among them, are skipped, and unknown keys change nothing; only
  // the first '=' splits, so a value may hold more of them.
  if (equals == std::wstring::npos) return;
  const std::wstring key = line.substr(0, equals), value = line.substr(equals + 1);
  if (key == L"Target") link.target = value;
  if (key == L"Arguments") link.arguments = value;
  if (key == L"WorkingFolder") link.workingFolder = value;
  if (key == L"IconFile") link.iconFile = value;
  if (key == L"IconIndex") link.iconIndex = static_cast<int>(LeadingNumber(value));
  if (key == L"ShowCommand") link.showCommand = static_cast<int>(LeadingNumber(value));
  if (key == L"Description") link.description = value;
}

}  // namespace

bool MemoryShell::CreateShellLink(const std::wstring& path, const ShellLink& link) {
  if (shellLinksFail_) return false;
  FileHandle file{};
  if (files_.Open(path, FileAccess::Write, FileCreation::CreateAlways, 0, file) != kOk) return false;
  const std::string bytes = EncodeUnicode(kCpUtf8, ShellLinkText(link));
  uint32_t written = 0;
  const SysError result = files_.Write(file, bytes.data(), static_cast<uint32_t>(bytes.size()), written);
  files_.Close(file);
  // A short write counts as a failure even when Write returned success.
  return result == kOk && written == bytes.size();
}

bool MemoryShell::ReadShellLink(const std::wstring& path, ShellLink& link) {
  if (!files_.Exists(path)) return false;
  const std::vector<std::wstring> lines = SplitTextLines(DecodeUnicode(kCpUtf8, files_.Content(path)));
  // Only a file whose first line is exactly the header is a link; the link is reset first, so
  // fields missing from the file keep their defaults.
  if (lines.empty() || lines.front() != kShellLinkHeader) return false;
  link = ShellLink{};
  for (const std::wstring& line : lines) ReadShellLinkLine(line, link);
  return true;
}

bool MemoryShell::FontResourceDescription(const std::wstring& path, std::wstring& description) {
  // Both the availability flag and an earlier successful AddFontFile are needed; fontFiles_ holds,
  // by upper-case path, the description and the number AddFontFile returns.
  if (!fontInfoAvailable_ || loadedFonts_.count(ToUpper(path)) == 0) return false;
  description = fontFiles_.at(ToUpper(path)).first;
  return true;
}

int MemoryShell::AddFontFile(const std::wstring& path) {
  FileAttributeData data;
  auto font = fontFiles_.find(ToUpper(path));
  // A missing file or a file with no font set up for it gives 0 and loads nothing.
  if (files_.GetAttributes(path, data) != kOk || font == fontFiles_.end()) return 0;
  loadedFonts_.insert(font->first);
  return font->second.second;
}

bool MemoryShell::SetRestorePoint(uint32_t eventType, const std::wstring& description, int64_t& sequence) {
  if (eventType == 100) {
    restoreCalls_.push_back(L"begin " + description);
    if (!restoreAvailable_) return false;
    // Each successful begin gets the next sequence number, while a refused begin leaves sequence
    // untouched.
    sequence = ++lastRestoreSequence_;
    return true;
  }
  // Any other event type ends the point whose sequence the caller passes, and is logged even when
  // it is refused.
  restoreCalls_.push_back(L"end " + std::to_wstring(sequence));
  return restoreAvailable_;
}

bool MemoryShell::RemoveRestorePoint(int64_t sequence) {
  restoreCalls_.push_back(L"remove " + std::to_wstring(sequence));
  return restoreAvailable_;
}

}  // namespace tovak::platform
