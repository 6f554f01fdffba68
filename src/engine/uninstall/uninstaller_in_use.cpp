/*
 * Handles the unattended in-use mode: it reads the list file in the folder named by the
 * InUseFolder switch and acts on each line. The first line is a base folder and the second a
 * program name. Later lines either delete a leftover inside the folder ("DELETE:") or name a file
 * to register. After that the list is deleted, the emptied folders are scheduled for deletion at
 * restart, and the helper tasks are removed. Nothing happens when another instance runs or when
 * the folder or list fails the protection checks. Errors are swallowed, and the exit is always
 * kDone.
 */
#include "engine/uninstall/uninstaller_in_use.h"

#include <vector>

#include "core/installer_state.h"
#include "core/paths.h"
#include "core/text_case.h"
#include "core/text_codec.h"
#include "core/text_helpers.h"
#include "engine/component_registration.h"
#include "engine/uninstall/uninstaller_environment.h"
#include "services/restart_operations.h"

namespace tovak {

const wchar_t kInUseListName[] = L"TOVAKregisf.dat";

namespace {

const wchar_t kPlatformFolder[] = L"\\Tovak Setup Installer Platform";
const wchar_t kProcessingFolder[] = L"\\Tovak Setup Installer Platform\\InUseProcessing";
const wchar_t kHelperTaskName[] = L"Tovak Setup Installer Helper for ";

// A path below `folder` with no step back out of it.
bool InsideFolder(const std::wstring& path, const std::wstring& folder) {
  // The check ignores case. The folder itself fails because the path must be longer than the
  // prefix.
  const std::wstring upper = ToUpper(path), prefix = ToUpper(StripTrailingBackslash(folder)) + L"\\";
  if (upper.size() <= prefix.size() || upper.compare(0, prefix.size(), prefix) != 0) return false;
  const std::wstring rest = L"\\" + upper.substr(prefix.size()) + L"\\";
  // Example: folder "C:\P\U" and path "C:\P\U\a\..\..\x" give the rest "\A\..\..\X\", which holds
  // "\..\" and is refused. Any "/" is refused too.
  return rest.find(L"\\..\\") == std::wstring::npos && rest.find(L'/') == std::wstring::npos;
}

// The entries of a folder, "." and ".." left out.
std::vector<std::wstring> Entries(platform::FileSystem& fileSystem, const std::wstring& folder) {
  std::vector<platform::FindEntry> found;
  std::vector<std::wstring> names;
  fileSystem.FindFiles(folder + L"\\*.*", found);
  for (const platform::FindEntry& e : found)
    if (e.name != L"." && e.name != L"..") names.push_back(e.name);
  return names;
}

class InUseProcessing {
 public:
  InUseProcessing(UninstallerState& state, platform::Machine& machine, Services& services, HelperTaskRemover* tasks)
      : state_(state), machine_(machine), services_(services), tasks_(tasks) {}

  void Run();

 private:
  void DeleteLeftover(const std::wstring& path);
  void RegisterFile(std::wstring line);
  void ScheduleEmptiedFolders();
  void DeleteHelperTasks();
  void ScheduleDelete(const std::wstring& path) {
    RegisterRestartDelete(machine_, services_, services_.os.Version().platformId, path);
  }

  UninstallerState& state_;
  platform::Machine& machine_;
  Services& services_;
  HelperTaskRemover* tasks_;
  std::wstring folder_, base_, programName_;
};

void InUseProcessing::Run() {
  if (machine_.processes.OtherInstanceRunning()) return;
  // Folders are set before any line is read because registration uses folders.System.
  state_.folders = SetUpUninstallerFolders(machine_, services_);
  folder_ = StripTrailingBackslash(state_.switches.InUseFolder);
  if (folder_.empty()) return;
  const std::wstring list = folder_ + L"\\" + kInUseListName;
  if (!machine_.files.IsProtectedFolder(folder_) || !machine_.files.IsProtectedFile(list)) return;
  int codePage = kCpDefault;
  bool bom = false;
  const std::vector<std::wstring> lines = SplitTextLines(services_.files.GetContents(list, codePage, kCpDefault, bom));
  // Missing first or second lines leave base_ or programName_ empty, which later skips the
  // fixed-folder step or the task deletion.
  if (lines.size() >= 1) base_ = StripTrailingBackslash(TrimBlanks(lines[0]));
  if (lines.size() >= 2) programName_ = TrimBlanks(lines[1]);
  for (std::size_t i = 2; i < lines.size(); ++i) {
    const std::wstring line = TrimBlanks(lines[i]);
    // "DELETE:" is matched without case and is 7 characters long, hence substr(7).
    if (StartsWithNoCase(line, L"DELETE:")) {
      DeleteLeftover(TrimBlanks(line.substr(7)));
    } else if (!line.empty()) {
      RegisterFile(line);
    }
  }
  // Attributes are cleared first so a read-only list can still be deleted.
  services_.files.SetAttributes(list, 0);
  services_.files.DeleteFileLong(list, true);
  ScheduleEmptiedFolders();
  DeleteHelperTasks();
}

void InUseProcessing::DeleteLeftover(const std::wstring& path) {
  // Paths outside the processing folder are ignored.
  if (!InsideFolder(path, folder_)) return;
  if (services_.files.FolderExists(path)) {
    // A folder is emptied before it is removed.
    services_.files.DeleteMatching(path, true, false, L"*.*", L"");
    services_.files.RemoveFolderLong(path, true);
  } else {
    services_.files.SetAttributes(path, 0);
    services_.files.DeleteFileLong(path, true);
  }
}

// "<YESREG>" and "<NOREG>" end the path; "<64BIT>" marks a 64-bit file.
void InUseProcessing::RegisterFile(std::wstring line) {
  bool register_ = true, is64Bit = false;
  std::size_t at;
  // "<64BIT>" is erased wherever it appears, while the other two tags cut off the rest of the
  // line. Example: "<64BIT>C:\b.dll<NOREG>" is not registered, and "C:\a.dll <YESREG>" registers
  // "C:\a.dll" as 32-bit.
  if ((at = FindNoCase(line, L"<64BIT>")) != std::wstring::npos) line.erase(at, 7), is64Bit = true;
  if ((at = FindNoCase(line, L"<NOREG>")) != std::wstring::npos) line.erase(at), register_ = false;
  if ((at = FindNoCase(line, L"<YESREG>")) != std::wstring::npos) line.erase(at);
  const std::wstring path = TrimBlanks(line);
  if (!register_ || path.empty()) return;
  // Each file gets a fresh registration object whose only set field is SystemFolder.
  InstallerState registrationState;
  registrationState.SystemFolder = state_.folders.System;
  ComponentRegistration registration(registrationState, machine_, services_);
  // A 64-bit tag on 32-bit Windows falls back to 32-bit registration. The 64-bit call runs while
  // `off` is in scope.
  if (is64Bit && services_.os.Is64BitWindows()) {
    RedirectionOff off(services_.redirection);
    registration.RegisterComponent64(state_.folders.System, path);
  } else {
    registration.RegisterComponent32(path);
  }
}

void InUseProcessing::ScheduleEmptiedFolders() {
  const std::vector<std::wstring> left = Entries(machine_.files, folder_);
  const bool ownFolder = ToUpper(StripTrailingBackslash(state_.OwnFolder)) == ToUpper(folder_);
  // Only an empty folder, or one holding a single entry while it is this process's own folder,
  // goes on. The single entry is counted, not checked by name.
  if (!left.empty() && !(left.size() == 1 && ownFolder)) return;
  // That single entry is taken to be this process, so it is scheduled before the folder.
  if (!left.empty()) ScheduleDelete(state_.OwnPath);
  ScheduleDelete(folder_);
  if (base_.empty()) return;
  // Each fixed folder under the base is scheduled when it holds exactly one entry. For example,
  // InUseProcessing holding only this run's folder is scheduled.
  for (const wchar_t* fixed : {kProcessingFolder, kPlatformFolder})
    if (Entries(machine_.files, base_ + fixed).size() == 1) ScheduleDelete(base_ + fixed);
}

// The task that runs this very process may refuse to go while it runs: then
// it is stopped first.
void InUseProcessing::DeleteHelperTasks() {
  if (!tasks_ || programName_.empty() || state_.switches.HelperTask == 0) return;
  const std::wstring name = kHelperTaskName + programName_;
  // HelperTask 1 deletes "-2" then "-1", and 2 deletes "-1" then "-2". Each name is tried with
  // false first and then with true if that fails.
  const wchar_t* const order[2][2] = {{L"-2", L"-1"}, {L"-1", L"-2"}};
  for (const wchar_t* suffix : order[state_.switches.HelperTask - 1])
    if (!tasks_->DeleteTask(name + suffix, false)) tasks_->DeleteTask(name + suffix, true);
}

}  // namespace

int RunInUseProcessing(UninstallerState& state, platform::Machine& machine, Services& services,
                       HelperTaskRemover* tasks) {
  try {
    InUseProcessing(state, machine, services, tasks).Run();
  } catch (...) {
    // Any error of this mode ends it quietly: it runs unattended at logon.
  }
  // The exit code is the same whether the run finished or threw.
  return uninstaller_exit::kDone;
}

}  // namespace tovak
