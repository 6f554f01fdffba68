// What the Windows shell and the system around it are told or asked about
// the desktop's shared state: fonts made known to every program, System
// Restore points, and notices that make the shell read changed settings again.
// Calls that change what the user sees outside our own windows belong here
// (shell links, the shell's refresh); starting programs does not (ProgramStart).
#pragma once

#include <cstdint>
#include <string>

namespace tovak::platform {

// What a shell link (".lnk") holds, as IShellLinkW sets and gives it.
struct ShellLink {
  std::wstring target, arguments, workingFolder, iconFile, description;
  int iconIndex = 0;
  int showCommand = 1;  // SW_SHOWNORMAL 1, SW_SHOWMAXIMIZED 3, SW_SHOWMINNOACTIVE 7
};

class Shell {
 public:
  virtual ~Shell() = default;

  // GetFontResourceInfoW (query type 1): the description of a font file the
  // system already knows; false when it does not.
  virtual bool FontResourceDescription(const std::wstring& path, std::wstring& description) = 0;
  // AddFontResourceW: the number of fonts the file added, 0 on failure.
  virtual int AddFontFile(const std::wstring& path) = 0;
  // RemoveFontResourceW: false when the system did not remove the font.
  virtual bool RemoveFontFile(const std::wstring& path) = 0;

  // System Restore (SRSetRestorePointW, looked up at run time): a restore
  // point's begin (event 100, type 0: an application install, `sequence` set)
  // or end (event 101 with the sequence of its begin); false when the service
  // is missing or refuses. SRRemoveRestorePoint removes a begun one.
  virtual bool SetRestorePoint(uint32_t eventType, const std::wstring& description, int64_t& sequence) = 0;
  virtual bool RemoveRestorePoint(int64_t sequence) = 0;

  // Tells the shell that file associations changed (SHChangeNotify SHCNE_ASSOCCHANGED).
  virtual void NotifyAssociationsChanged() = 0;

  // Writes the shell link file `path` (IShellLinkW saved through
  // IPersistFile); arguments and icon only when given. False when any step
  // fails; the link is never resolved (no window, no search).
  virtual bool CreateShellLink(const std::wstring& path, const ShellLink& link) = 0;
  // Reads a shell link file back; false when it cannot be loaded as one.
  virtual bool ReadShellLink(const std::wstring& path, ShellLink& link) = 0;
};

}  // namespace tovak::platform
