/*
 * Undoes an install through one short-lived Rollback object whose Run method takes the steps in a
 * fixed order. Empty system backup folders go first. Then the recorded installed files and the
 * created folders are removed, each list walked from its last entry back, and the overwritten
 * files are restored from their backups. Setup's temporary files and a program folder that Setup
 * made are deleted next, and the optional hooks from RollbackSteps run last. Each step runs inside
 * Step, which logs anything it raises so the next step still runs. A .DLL or .OCX entry is deleted
 * only when its shared DLL count says no other user is left.
 */
#include "engine/install/install_rollback.h"

#include <cstring>
#include <exception>

#include "core/paths.h"
#include "core/text_case.h"

namespace tovak {

// RestoreUpgradeStore appends the store folder's path and the manual-restore instructions to this
// text.
const wchar_t kUpgradeStoreNotRestored[] =
    L"During an attempt to cancel installation, some upgrade data that had already been removed from original "
    L"locations and placed into an intermediate state could not be reversed.  You may still have this data in an "
    L"intermediate state located at: ";

namespace {

// One entry of InstalledFileList: a plain path, or a component's path with
// its bitness and registration wish.
struct InstalledEntry {
  std::wstring path;
  // Set when ".DLL" or ".OCX" appears anywhere in the raw entry, in any case, tags included.
  bool component = false;
  bool is64Bit = false;
  // Stays true unless a <NOREG> tag is present; <YESREG> only confirms the default.
  bool unregister = true;
};

// Cuts `tag` out of `text`; true when it was there.
bool CutTag(std::wstring& text, const std::wstring& tag) {
  // The search ignores case and only the first occurrence is cut, so a repeated tag leaves one
  // copy in the path.
  const std::size_t at = FindNoCase(text, tag);
  if (at == std::wstring::npos) return false;
  text.erase(at, tag.size());
  return true;
}

// Example: "C:\App\x.dll<NOREG><32BIT>" gives component true, path "C:\App\x.dll", unregister
// false and is64Bit false. A non-component entry keeps any tags in its path, because the tags are
// only read after the component check. When an entry carries both <YESREG> and <NOREG>, the later
// check for <NOREG> wins.
InstalledEntry ReadEntry(const std::wstring& text) {
  InstalledEntry entry;
  entry.path = text;
  const std::wstring upper = ToUpper(text);
  entry.component = upper.find(L".DLL") != std::wstring::npos || upper.find(L".OCX") != std::wstring::npos;
  if (!entry.component) return entry;
  if (CutTag(entry.path, L"<YESREG>")) entry.unregister = true;
  if (CutTag(entry.path, L"<NOREG>")) entry.unregister = false;
  if (CutTag(entry.path, L"<64BIT>")) entry.is64Bit = true;
  if (CutTag(entry.path, L"<32BIT>")) entry.is64Bit = false;
  return entry;
}

class Rollback {
 public:
  Rollback(InstallerState& state, const RollbackRecord& record, Services& services, SetupNotices& notices,
           const RollbackSteps& steps)
      : state_(state), record_(record), services_(services), notices_(notices), steps_(steps), files_(services.files) {}

  void Run() {
    Step([&] { record_.backups.RemoveEmptySystemBackupFolders(); });
    // Walking the list backwards removes the files from the last recorded to the first; `it` is
    // captured by reference, which is fine because Step calls the lambda at once.
    for (auto it = record_.InstalledFileList.rbegin(); it != record_.InstalledFileList.rend(); ++it)
      Step([&] { RemoveInstalled(ReadEntry(*it)); });
    // In reverse, a folder created later (such as a subfolder) is removed before the folder that
    // was created earlier to hold it.
    for (auto it = record_.CreatedFolderList.rbegin(); it != record_.CreatedFolderList.rend(); ++it)
      Step([&] { RemoveFolder(*it); });
    // This comes after the installed files are deleted, so an original put back here is not
    // deleted again if its path also appears in the installed list.
    Step([&] { record_.backups.RestoreOverwrittenFiles(); });
    Step([&] { DeleteTemporaryFiles(); });
    if (record_.programFolderCreated) Step([&] { RemoveProgramFolder(); });
    if (steps_.restoreUpgradeStore) Step([&] { RestoreUpgradeStore(); });
    if (steps_.undoInUseFiles) Step(steps_.undoInUseFiles);
    if (steps_.removeRestorePoint) Step(steps_.removeRestorePoint);
  }

 private:
  // One step; whatever it raises is logged and the rollback goes on.
  template <typename F>
  void Step(F step) {
    try {
      step();
    } catch (const NumberedError& error) {
      // NumberedError is caught before std::exception so its number and description reach the log.
      Log(L" - Rollback: error #" + std::to_wstring(error.number()) + L" ignored: " + error.description());
    } catch (const std::exception& error) {
      // The narrow what() text is widened one char at a time to fit the wide log line.
      Log(L" - Rollback: error ignored: " + std::wstring(error.what(), error.what() + std::strlen(error.what())));
    } catch (...) {
      Log(L" - Rollback: error ignored");
    }
  }

  void RemoveInstalled(const InstalledEntry& entry) {
    if (!entry.component) {
      // Attributes are cleared to 0 first so a read-only file can be deleted.
      files_.SetAttributes(entry.path, 0);
      files_.DeleteFileLong(entry.path, true);
      return;
    }
    if (!steps_.components) {
      Log(L" - Rollback: the shared component " + entry.path + L" stays in place");
      return;
    }
    // Lowers the component's count by one. Only kSharedCountNoUser removes the file.
    // kSharedCountMissing is logged, and any other result leaves the file silently.
    const int result = steps_.components->UpdateSharedDllCount(CountedPath(entry), entry.is64Bit, -1, false);
    if (result == kSharedCountNoUser) return RemoveComponent(entry);
    // Without a counter nobody can tell who else uses the file.
    if (result == kSharedCountMissing)
      Log(L" - Rollback: the shared component " + entry.path + L" has no shared DLL count and stays in place");
  }

  // The physical file the counter names: on 64-bit Windows a 32-bit file of
  // the system folder lies in the 32-bit system folder.
  std::wstring CountedPath(const InstalledEntry& entry) const {
    const std::wstring& system = state_.SystemFolder;
    const std::size_t at = system.empty() ? std::wstring::npos : FindNoCase(entry.path, system);
    // The path is used unchanged on 32-bit Windows, or when the system folder is unknown or absent
    // from the path. Example: "C:\Windows\System32\a.dll", 32-bit, on 64-bit Windows becomes
    // SystemFolder32 + "\a.dll".
    if (!services_.os.Is64BitWindows() || at == std::wstring::npos) return entry.path;
    const std::wstring& physical = entry.is64Bit ? state_.SystemFolder : state_.SystemFolder32;
    return entry.path.substr(0, at) + physical + entry.path.substr(at + system.size());
  }

  // The redirection is switched for the file's bitness only around its removal.
  void RemoveComponent(const InstalledEntry& entry) {
    // The scope object ends with this function, so the switch covers only the attribute reset, the
    // unregister and the delete.
    RedirectionScope redirection(services_.redirection, entry.is64Bit && services_.os.Is64BitWindows());
    files_.SetAttributes(entry.path, 0);
    if (entry.unregister) steps_.components->Unregister(entry.path, entry.is64Bit);
    files_.DeleteFileLong(entry.path, true);
  }

  void RemoveFolder(const std::wstring& folder) {
    files_.SetAttributes(folder, 0);
    files_.RemoveFolderLong(folder, true);
  }

  void DeleteTemporaryFiles() {
    const std::wstring temp = StripTrailingBackslash(state_.TempFolder);
    if (!temp.empty()) {
      // Each name is joined to the temp folder with its leading backslash; the "S-" entry is the
      // uninstaller's temporary copy. An empty temp folder skips the whole list.
      for (const std::wstring& name : {std::wstring(L"\\TOVAKTEMP.GIF"), std::wstring(L"\\TovakAnimSupport.EXE"),
                                       std::wstring(L"\\TOVAKIU.EXE"), L"\\S-" + state_.UninstallerName,
                                       std::wstring(L"\\Tovak-SetACL.exe")})
        files_.DeleteFileLong(temp + name, true);
    }
    if (!record_.userTempFolder.empty())
      files_.DeleteFileLong(StripTrailingBackslash(record_.userTempFolder) + L"\\Tovak-SetACL.exe", true);
  }

  void RemoveProgramFolder() {
    const std::wstring folder = StripTrailingBackslash(state_.InstallFolder);
    // The folder's matching contents are deleted first so that the folder removal that follows can
    // succeed.
    files_.DeleteMatching(folder, false, true, L"*.*", L"");
    RemoveFolder(folder);
  }

  void RestoreUpgradeStore() {
    // A true result means the store was put back or never existed, so no notice is needed.
    if (steps_.restoreUpgradeStore()) return;
    const std::wstring store = StripTrailingBackslash(state_.TempFolder) + L"\\TovakUpgradeTemp";
    state_.NoticeText = kUpgradeStoreNotRestored + store +
                        L". Inside that folder are numbered files - consult the 'upgfilelist.dat' file (Open in "
                        L"Notepad) in the folder to determine the original filename/location of the file(s) and "
                        L"manually restore to avoid losing data!";
    Log(L" - " + state_.NoticeText);
    // In Silent mode the text reaches only the log.
    if (state_.uiMode != UiMode::Silent) notices_.ShowNotice(state_.NoticeText);
  }

  void Log(const std::wstring& text) { services_.log.Line(text); }

  // Every member is a reference, so the object must not outlive RollbackInstall's arguments;
  // RollbackInstall builds it as a temporary.
  InstallerState& state_;
  const RollbackRecord& record_;
  Services& services_;
  SetupNotices& notices_;
  const RollbackSteps& steps_;
  UnicodeFile& files_;
};

}  // namespace

void RollbackInstall(InstallerState& state, const RollbackRecord& record, Services& services, SetupNotices& notices,
                     const RollbackSteps& steps) {
  // The temporary is built and run in one statement and is gone before the call returns.
  Rollback(state, record, services, notices, steps).Run();
}

}  // namespace tovak
