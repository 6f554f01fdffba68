// The file and folder entries of the uninstall definition file.
#include "engine/uninstall/uninstall_removal.h"

#include "core/text_case.h"

namespace tovak {

namespace {

constexpr std::size_t npos = std::wstring::npos;

bool IsComponentFile(const std::wstring& path) {
  return EndsWithNoCase(path, L".DLL") || EndsWithNoCase(path, L".OCX");
}

bool Is64BitInstall(const UninstallRunState& state) { return state.Bits64Mode == 1 || state.Bits64Mode == 2; }

bool Is64BitFile(const UninstallRunState& state, const UninstallFileEntry& entry) {
  return entry.bits == 64 || (entry.bits == 0 && Is64BitInstall(state));
}

// The system folder (either width) that holds `path`; empty when none does.
std::wstring SystemFolderOf(const UninstallRunState& state, const std::wstring& path) {
  for (const std::wstring& folder : {state.SystemFolder, state.SystemFolder32})
    if (!folder.empty() && IsInside(path, folder)) return folder;
  return std::wstring();
}

bool IsFontFile(const UninstallRunState& state, const std::wstring& path) {
  if (!(IsInside(path, state.FontsFolder) || ToUpper(path).find(L".TTF") != npos)) return false;
  for (const wchar_t* ext : {L".TTF", L".FON", L".FNT", L".TTC", L".FOT", L".OTF", L".MMM", L".PFB", L".PFM"})
    if (EndsWithNoCase(path, ext)) return true;
  return false;
}

// How an entry goes: the files of a folder; a component file of the program
// (or any file of the system folder but a component) unregistered and
// deleted; a shared component only with its last user; anything else deleted.
enum class EntryKind { Wildcard, Component, Shared, Other };

EntryKind KindOf(const UninstallRunState& state, const UninstallFileEntry& entry) {
  if (entry.IsWildcard()) return EntryKind::Wildcard;
  if (!SystemFolderOf(state, entry.path).empty())
    return IsComponentFile(entry.path) ? EntryKind::Shared : EntryKind::Component;
  if (IsComponentFile(entry.path))
    return IsInside(entry.path, state.ProgramFolder) ? EntryKind::Component : EntryKind::Shared;
  return EntryKind::Other;
}

// The path under which a shared file's users are counted: in the system
// folder of its own width on 64-bit Windows.
std::wstring SharedCountPath(const UninstallRunState& state, Services& services, const UninstallFileEntry& entry,
                             bool is64Bit) {
  const std::wstring systemFolder = SystemFolderOf(state, entry.path);
  const std::wstring& countFolder = is64Bit ? state.SystemFolder : state.SystemFolder32;
  if (systemFolder.empty() || !services.os.Is64BitWindows() || countFolder.empty()) return entry.path;
  return countFolder + entry.path.substr(systemFolder.size());
}

// File-system redirection as one entry needs it: on for a 32-bit file of a
// 64-bit install, off for a 64-bit file of a 32-bit install (in a 32-bit
// process on 64-bit Windows); otherwise as it is. Put back afterwards.
bool RedirectionOffFor(UninstallRunState& state, Services& services, bool is64BitFile) {
  if (Is64BitInstall(state) && !is64BitFile) return false;
  if (!Is64BitInstall(state) && is64BitFile && services.os.IsWow64()) return true;
  return services.redirection.IsDisabled();
}

class FileEntryRemoval {
 public:
  FileEntryRemoval(UninstallRunState& state, platform::Machine& machine, Services& services,
                   ComponentServices& components)
      : state_(state), machine_(machine), services_(services), components_(components) {}

  // One entry; true when it is done, false when it waits for the folder list.
  bool Remove(const UninstallFileEntry& entry, bool afterFlag);

 private:
  void Delete(const std::wstring& path);
  void RemoveComponent(const std::wstring& path, const UninstallFileEntry& entry, bool is64Bit);
  void RemoveShared(const UninstallFileEntry& entry, bool is64Bit);
  void RemoveOther(const UninstallFileEntry& entry);
  bool InsideMirror(const std::wstring& path) const;

  UninstallRunState& state_;
  platform::Machine& machine_;
  Services& services_;
  ComponentServices& components_;
};

void FileEntryRemoval::Delete(const std::wstring& path) {
  for (const std::wstring& inUse : DeletePath(state_, machine_, services_, path).inUse)
    DeferInUsePath(state_, machine_, services_, inUse);
}

// Cleared, unregistered (unless "<NOREG>") and deleted; nothing when the path may not go.
void FileEntryRemoval::RemoveComponent(const std::wstring& path, const UninstallFileEntry& entry, bool is64Bit) {
  if (!MayRemovePath(state_, machine_, path) || IsKept(state_.KeepList, path)) return;
  services_.files.SetAttributes(path, 0);
  if (!entry.noRegister && services_.files.FileExists(path)) components_.Unregister(path, is64Bit);
  Delete(path);
}

// A shared file goes only with its last counted user; one without a counter
// may serve programs that never counted, and stays.
void FileEntryRemoval::RemoveShared(const UninstallFileEntry& entry, bool is64Bit) {
  const std::wstring countPath = SharedCountPath(state_, services_, entry, is64Bit);
  const int result = components_.UpdateSharedDllCount(countPath, is64Bit, -1, false);
  if (result == kSharedCountNoUser) return RemoveComponent(entry.path, entry, is64Bit);
  if (result == kSharedCountMissing)
    services_.log.Line(L" - The shared file " + entry.path + L" has no shared DLL count; it stays in place");
}

bool FileEntryRemoval::InsideMirror(const std::wstring& path) const {
  return !state_.VirtualStoreFolder.empty() && IsInsideOrEqual(path, state_.VirtualStoreFolder);
}

// Fonts are unloaded first; the program folder's VirtualStore mirror loses the same entry.
void FileEntryRemoval::RemoveOther(const UninstallFileEntry& entry) {
  std::wstring description;
  if (IsFontFile(state_, entry.path) && machine_.shell.FontResourceDescription(entry.path, description))
    machine_.shell.RemoveFontFile(entry.path);
  Delete(entry.path);
  const bool programFolderInProgramFiles = IsInside(state_.ProgramFolder, state_.ProgramFilesFolder) ||
                                           IsInside(state_.ProgramFolder, state_.ProgramFilesFolder64);
  if (state_.VirtualStoreFolder.empty() || !programFolderInProgramFiles || !IsInside(entry.path, state_.ProgramFolder))
    return;
  const std::wstring mirrored = state_.VirtualStoreFolder + entry.path.substr(state_.ProgramFolder.size());
  if (services_.files.PathKind(mirrored) == 0) return;
  const DeleteOutcome outcome = DeletePath(state_, machine_, services_, mirrored);
  if (outcome.result == DeleteResult::Deleted) state_.MirrorEntryDeleted = true;
  for (const std::wstring& inUse : outcome.inUse) DeferInUsePath(state_, machine_, services_, inUse);
}

bool FileEntryRemoval::Remove(const UninstallFileEntry& entry, bool afterFlag) {
  const bool is64Bit = Is64BitFile(state_, entry);
  {
    RedirectionScope redirection(services_.redirection, RedirectionOffFor(state_, services_, is64Bit));
    switch (KindOf(state_, entry)) {
      case EntryKind::Wildcard: Delete(entry.path); break;
      case EntryKind::Component: RemoveComponent(entry.path, entry, is64Bit); break;
      case EntryKind::Shared: RemoveShared(entry, is64Bit); break;
      case EntryKind::Other: RemoveOther(entry); break;
    }
  }
  return !afterFlag || entry.IsWildcard() || IsInside(entry.path, state_.ProgramFolder) || InsideMirror(entry.path);
}

}  // namespace

bool WillRemoveFileEntry(const UninstallRunState& state, platform::Machine& machine, Services& services,
                         ComponentServices& components, const UninstallFileEntry& entry) {
  const EntryKind kind = KindOf(state, entry);
  if (kind == EntryKind::Wildcard || !MayRemovePath(state, machine, entry.path) || IsKept(state.KeepList, entry.path))
    return false;
  if (kind != EntryKind::Shared) return true;
  const bool is64Bit = Is64BitFile(state, entry);
  const std::optional<uint32_t> count =
      components.SharedDllCount(SharedCountPath(state, services, entry, is64Bit), is64Bit);
  return count && *count <= 1;
}

void RemoveUninstallFiles(UninstallRunState& state, platform::Machine& machine, Services& services,
                          ComponentServices& components, const std::vector<UninstallFileEntry>& entries,
                          const std::wstring& definitionFile) {
  FileEntryRemoval removal(state, machine, services, components);
  bool afterFlag = false;
  std::vector<std::wstring> createdFolders;
  for (const UninstallFileEntry& entry : entries) {
    if (entry.createdFoldersFlag) {
      afterFlag = true;
      continue;
    }
    if (!removal.Remove(entry, afterFlag)) createdFolders.push_back(entry.path);
  }
  std::vector<std::wstring> leftovers = {definitionFile};
  if (!state.ProgramFolder.empty()) {
    for (const wchar_t* name : {L"TOVAKregisf.dat", L"tovakprocren1.dat", L"tovakprocren2.dat", L"tovakprocren3.dat",
                                L"tovakprocren4.dat", L"tovakprocren5.dat", L"TovakExtraProc.exe"})
      leftovers.push_back(state.ProgramFolder + L"\\" + name);
  }
  for (const std::wstring& path : leftovers)
    if (!path.empty()) DeletePath(state, machine, services, path);
  for (auto folder = createdFolders.rbegin(); folder != createdFolders.rend(); ++folder) {
    if (!MayRemovePath(state, machine, *folder)) continue;
    bool covered = false;
    for (const std::wstring& listed : state.FolderList) covered = covered || IsInsideOrEqual(*folder, listed);
    if (!covered) state.FolderList.push_back(*folder);
  }
}

}  // namespace tovak
