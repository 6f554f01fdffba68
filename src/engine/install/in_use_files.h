// Files in use, installed at the next restart. A file that the file phase
// cannot replace because a running process holds it is parked in a numbered
// processing folder, Windows is told to move it over its target at the next
// restart, and the restart becomes required (REBOOT 1). A parked component
// that must be registered goes on the in-use registration list
// ("TOVAKregisf.dat"), and a copy of the uninstaller ("TovakExtraProc.exe")
// is set up to run at the next logon to register it and clean up.
//
// Folder layout below the base (the common application data folder, or the
// temp folder when that cannot be used):
//   \Tovak Setup Installer Platform\InUseProcessing\<n>, holding
//     tovakprocren<k>.dat   the new file, waiting for the restart
//     tovakprocorig<k>.dat  a copy of the file in use, to undo the restart move
//     TOVAKregisf.dat       the registration list
//     TovakExtraProc.exe    the helper that runs at the next logon
//
// Because TovakExtraProc.exe runs elevated and the parked files are moved over
// program and system files, the tree below the common application data
// folder is made with a protected access list (SYSTEM and Administrators full
// control, Users read and execute), and a fixed folder there that already
// exists without that protection (a non-administrator owns or may write it)
// is not used: the temp folder is taken as for a folder that cannot be made.
// The same test holds for the fixed folders below the temp folder; where one
// of those fails it, the files go into a fresh protected folder of an
// unpredictable name directly in the temp folder ("TovakInUse-" and 32 hex
// digits) instead.
// The helper is only ever written below the common application data folder;
// where processing falls back to the temp folder, the files are replaced at
// the restart but not registered after it, and the log says so.
//
// Rollback: for every in-use file, RevertForRollback registers after its move
// a restart move that puts the kept copy of the original back, or a restart
// delete of the target where there was no original. Where the file in use
// could not be read (so no copy was kept), or its copy is already scheduled
// for deletion, the parked new file is deleted at once: the move registered
// for it then finds nothing at the restart, and the original stays as it is.
// Should even that fail, the new file goes in at the restart and the log says
// so; nothing is ever scheduled that deletes the user's original.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/installer_state.h"
#include "platform/machine.h"
#include "services/services.h"

namespace tovak {

constexpr int32_t kErrNoInUseFolder = 250;

// The Task Scheduler as the helper tasks need it.
class HelperTaskScheduler {
 public:
  virtual ~HelperTaskScheduler() = default;
  // "Schedule.Service" can be created and connected.
  virtual bool Reachable() = 0;
  struct Creation {
    bool parsed = false;   // the task item was read
    int result = 0;        // 1 created, 2 created but a setting not applied, 0 not created
    int32_t errorNumber = 0;  // the error the creation recorded
  };
  // Parses the task item (action "CREATE", separator ":") and creates the task.
  virtual Creation CreateFromItem(const std::wstring& itemText) = 0;
};

// The two helper task items (1: administrator context, 2: SYSTEM context) of
// one processing folder, one line per key, to be joined with CR LF.
// `fromUninstall` marks processing that an uninstall set up ("/PROCUN").
std::vector<std::wstring> InUseHelperTaskLines(int which, const std::wstring& programId,
                                               const std::wstring& inUseFolder, const std::wstring& user,
                                               bool fromUninstall = false);
std::wstring JoinTaskItemLines(const std::vector<std::wstring>& lines);

// The in-use state of one Setup run.
struct InUseState {
  int InUseFolderNumber = 0;  // 0 while no file was in use
  std::wstring InUseBase;
  std::wstring InUseFolder;
  int InUseCreatedLevels = 0;  // fixed folders this run created: 0, 1 (InUseProcessing) or 2 (both)
  bool InUseRegistrationPending = false;
  bool InUseHelperScheduled = false;
};

// Told of each folder made for the files in use (the install records it in CreatedFolderList).
using CreatedFolderRecorder = std::function<void(const std::wstring& folder)>;

class InUseFiles {
 public:
  // `tasks` none when the program has no Task Scheduler access: then the
  // RunOnce value starts the helper. `recordCreatedFolder` may be empty.
  InUseFiles(InstallerState& state, platform::Machine& machine, Services& services,
             CreatedFolderRecorder recordCreatedFolder = nullptr, HelperTaskScheduler* tasks = nullptr);

  // Parks `source` as file number `k` (unique within the run) and registers
  // its restart move onto `target`. Raises 250 when no processing folder can
  // be made, and the item's error when the parking copy fails, Windows refuses
  // the restart move, or the registration list cannot be written: the file
  // would otherwise never be replaced while the install reports success.
  // Everything else that fails (the helper, its logon run) is only logged.
  void InUseProcess(uint16_t k, const std::wstring& source, const std::wstring& target, bool listForRegistration,
                    bool is64Bit, bool noRegistration);
  // A file that the uninstall puts back at the restart and that must be
  // registered after it: it goes on the registration list, and the helper
  // (a copy of the running uninstaller, started with "/PROCUN") is set up to
  // run at the next logon. Only logged when it fails.
  void ListForRegistrationAtLogon(const std::wstring& target, bool is64Bit);
  // End of a successful install: when nothing needs the processing folder
  // after the restart, it and the fixed folders this run created are deleted
  // at the restart, after the moves. Never raises.
  void ScheduleInUseCleanup();
  // A failed or cancelled install: see the top of this file. Never raises.
  void RevertForRollback();

  const InUseState& State() const { return data_; }

 private:
  struct Parked {
    std::wstring restartTarget;  // the target as the restart sees it
    std::wstring parked;
    std::wstring original;  // the kept copy of the file in use; empty when none
    bool targetExisted = false;
  };
  void ChooseFolder();
  bool UseFixedFolders(const std::wstring& base);
  bool ExistingFixedFoldersProtected(const std::wstring& base);
  void MakeFixedFoldersOneByOne(const std::wstring& base);
  bool MakeNumberedFolder(const std::wstring& folder);
  bool SwitchToAlternate(const std::wstring& lineBefore, const std::wstring& alternate, const std::wstring& below);
  void UseFreshFolder(const std::wstring& alternate);
  void UseFolder(const std::wstring& folder, int number);
  [[noreturn]] void NoFolderAtAll();
  Parked Park(uint16_t k, const std::wstring& source, const std::wstring& target);
  void RegisterMove(const Parked& parked);
  void WriteRegistrationList(const std::wstring& target, bool is64Bit, bool noRegistration);
  void ListForRegistration(const std::wstring& target, bool is64Bit, bool noRegistration);
  void ScheduleHelper();
  void WriteHelperProgram(const std::wstring& exe);
  bool CreateHelperTasks();
  void WriteRunOnce(const std::wstring& exe);
  bool TaskSchedulerReachable();
  void RevertOne(const Parked& parked);
  void RemoveHelper();
  void ScheduleFolderDeletions();
  uint32_t PlatformId() const { return services_.os.Version().platformId; }
  void Log(const std::wstring& line) { services_.log.Line(line); }

  InstallerState& state_;
  platform::Machine& machine_;
  Services& services_;
  CreatedFolderRecorder recordCreatedFolder_;
  HelperTaskScheduler* tasks_;
  InUseState data_;
  std::vector<Parked> parked_;
  bool protectedTree_ = false;  // the folder lies in the protected tree below the common application data folder
  bool fromUninstall_ = false;  // set up by an uninstall: the helper is started with "/PROCUN"
  bool cleanupDone_ = false;
};

}  // namespace tovak
