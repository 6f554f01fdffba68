/*
 * Handles files that cannot be replaced because they are in use. Each new file is copied into a
 * protected processing folder and registered to move over its target at the next restart; files
 * that need registering are listed for a helper program that runs at the next logon. ChooseFolder
 * runs once, on the first in-use file, and sets up the folder that Park, WriteRegistrationList and
 * ScheduleHelper write into, with data_ holding the folder, its number and which fixed levels this
 * run created. ScheduleHelper runs once per folder, trying two Task Scheduler tasks and falling
 * back to a RunOnce value. At the end, ScheduleInUseCleanup or RevertForRollback walks parked_ to
 * drop kept originals or undo the moves, and queues the folders for deletion.
 */
#include "engine/install/in_use_files.h"

#include "core/registry_value.h"
#include "core/text_codec.h"
#include "engine/own_resources.h"
#include "engine/run_folder.h"
#include "services/restart_operations.h"

namespace tovak {
namespace {

using platform::ProtectedAccess;

// The fixed folders below a base, which is the common application data folder or the temp folder
// as the alternate; the numbered folders sit in the processing folder.
const std::wstring kPlatformFolder = L"\\Tovak Setup Installer Platform";
const std::wstring kProcessingFolder = kPlatformFolder + L"\\InUseProcessing";
// The fresh folder in the temp folder when its fixed folders cannot be trusted.
const wchar_t kFreshFolderPrefix[] = L"TovakInUse-";
// The helper is the uninstaller, copied or extracted under this name into the in-use folder.
const std::wstring kHelperName = L"TovakExtraProc.exe";
// The list the helper reads: the base and the program id first, then one line per file.
const std::wstring kListName = L"TOVAKregisf.dat";
const std::wstring kRunOnceKey = L"SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\RUNONCE";
// Task names add the program id and "-1" or "-2", so the two tasks of one program never share a
// name.
const std::wstring kTaskNamePrefix = L"Tovak Setup Installer Helper for ";

const wchar_t kPreVistaLine[] =
    L" - This is Pre-Vista OS or Task Scheduler 2.0 not available, so write RunOnce key to TovakExtraProc program "
    L"which will just process the registering of sys files after restart";
const wchar_t kPreVistaWay[] =
    L"so do Pre-Vista way: Write RunOnce key to TovakExtraProc program which will just process the registering of "
    L"sys files after restart";

std::wstring Number(long long n) { return std::to_wstring(n); }

}  // namespace

// A `which` of 1 gives the task run as `user`, triggered at that user's logon, restarted after 15
// minutes and started with /WTS1. Any other value gives the SYSTEM task with no trigger user and a
// 20-second trigger delay, restarted after 20 minutes and started with /WTS2. Both pass the folder
// after /PROCREG:, add /PROCUN from the uninstall, and stop after five minutes.
std::vector<std::wstring> InUseHelperTaskLines(int which, const std::wstring& programId,
                                               const std::wstring& inUseFolder, const std::wstring& user,
                                               bool fromUninstall) {
  const bool admin = which == 1;
  std::vector<std::wstring> lines = {
      L"TaskName:" + kTaskNamePrefix + programId + (admin ? L"-1" : L"-2"),
      L"TaskDesc:This is used by the Tovak Setup installer platform to process in-use system files after reboot. "
      L"The task is typically run once and then deleted.",
      L"TaskFolder:\\",
      L"TaskAuthor:Tovak Setup Installer Platform",
      L"ActionEXE:" + inUseFolder + L"\\" + kHelperName,
      L"ActionEXEArgs:" + std::wstring(admin ? L"/WTS1 " : L"/WTS2 ") + (fromUninstall ? L"/PROCUN " : L"") +
          L"/PROCREG:" + inUseFolder,
      L"ExecutionTimeLimit:PT5M",
      L"BlockHardTerminate:False",
      L"NoBatteryStart:False",
      L"StartWhenAvailable:False",
      L"MultipleInstances:2",
      L"LogonType:TASK_LOGON_INTERACTIVE_TOKEN",
      L"UserId:" + (admin ? user : std::wstring(L"SYSTEM")),
      L"Hidden:False",
      L"RunElevated:True",
      L"RunElevatedCreateAnyway:False",
      L"RestartCount:2",
      admin ? L"RestartInterval:PT15M" : L"RestartInterval:PT20M",
      L"TriggerType:TASK_TRIGGER_LOGON",
      admin ? L"TriggerUserId:" + user : std::wstring(L"TriggerDelay:PT0M20S"),
      L"TriggerStopTime:NOW+7TNOW",
      L"DeleteExpiredTaskAfter:PT30M",
  };
  return lines;
}

std::wstring JoinTaskItemLines(const std::vector<std::wstring>& lines) {
  std::wstring text;
  // Joined with CRLF and nothing after the last line, e.g. {"A","B"} gives "A\r\nB".
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? L"\r\n" : L"") + lines[i];
  return text;
}

// tasks may be null and recordCreatedFolder may be empty; each is checked before use.
InUseFiles::InUseFiles(InstallerState& state, platform::Machine& machine, Services& services,
                       CreatedFolderRecorder recordCreatedFolder, HelperTaskScheduler* tasks)
    : state_(state),
      machine_(machine),
      services_(services),
      recordCreatedFolder_(std::move(recordCreatedFolder)),
      tasks_(tasks) {}

// ---- the processing folder ----

void InUseFiles::ChooseFolder() {
  // Starts at the common application data folder and resets the created levels and the pending
  // registration for the new folder.
  data_.InUseBase = state_.CommonAppDataFolder;
  const std::wstring alternate = state_.TempFolder;
  data_.InUseCreatedLevels = 0;
  data_.InUseRegistrationPending = false;
  // When the fixed folders there cannot be used, the temp folder's fixed folders are tried; when
  // those exist unprotected too, a fresh uniquely named folder is used and numbering is skipped.
  protectedTree_ = UseFixedFolders(data_.InUseBase);
  if (!protectedTree_ && !SwitchToAlternate(L" - Switching to use alternate folder: ", alternate, kProcessingFolder))
    return UseFreshFolder(alternate);
  // Takes the lowest number with nothing at its path, e.g. with 1 and 2 present the folder is
  // InUseProcessing\3.
  int n = 1;
  while (services_.files.PathKind(data_.InUseBase + kProcessingFolder + L"\\" + Number(n)) != 0) ++n;
  data_.InUseFolder = data_.InUseBase + kProcessingFolder + L"\\" + Number(n);
  // Creation is tried twice. After both fail, the temp folder is used with the same number, and
  // the tree no longer counts as protected, so no file is listed for registration from then on.
  if (!MakeNumberedFolder(data_.InUseFolder) && !MakeNumberedFolder(data_.InUseFolder)) {
    Log(L" - ERROR: Could not create folder: " + data_.InUseFolder);
    protectedTree_ = false;
    if (!SwitchToAlternate(L" - Switching to use user alternate folder: ", alternate,
                           kProcessingFolder + L"\\" + Number(n)))
      return UseFreshFolder(alternate);
    // A failure here, the third attempt, ends in NoFolderAtAll.
    data_.InUseFolder = data_.InUseBase + kProcessingFolder + L"\\" + Number(n);
    if (!MakeNumberedFolder(data_.InUseFolder)) {
      NoFolderAtAll();
    }
  }
  UseFolder(data_.InUseFolder, n);
}

// The error names data_.InUseFolder, so each caller sets it to the path that failed before
// calling.
[[noreturn]] void InUseFiles::NoFolderAtAll() {
  Log(L" - ERROR: Could not create alternate folder either: " + data_.InUseFolder);
  Log(L" - This is serious. Generating an error.");
  throw NumberedError(kErrNoInUseFolder, L"InUseProcess",
                      L"No folder could be created for the files in use: " + data_.InUseFolder);
}

// A nonzero folder number is what makes later in-use files and listings skip ChooseFolder.
void InUseFiles::UseFolder(const std::wstring& folder, int number) {
  data_.InUseFolder = folder;
  Log(L" - Created folder: " + folder);
  if (recordCreatedFolder_) recordCreatedFolder_(folder);
  data_.InUseFolderNumber = number;
}

// Fixed folders in the temp folder that someone else made first could be
// swapped, with what they hold, before the restart moves it into place: the
// files go into a fresh folder of an unpredictable name instead.
void InUseFiles::UseFreshFolder(const std::wstring& alternate) {
  // Created levels stay 0, so the end of the install deletes only this folder and no fixed folder;
  // its number is 1.
  data_.InUseBase = alternate;
  data_.InUseCreatedLevels = 0;
  data_.InUseFolder = CreateRunFolder(machine_.files, alternate, kFreshFolderPrefix,
                                      ProtectedAccess::AdminsSystemFullUsersRead);
  // An empty result means no folder was made; the message then names the temp folder and the
  // prefix.
  if (data_.InUseFolder.empty()) {
    data_.InUseFolder = alternate + L"\\" + kFreshFolderPrefix;
    NoFolderAtAll();
  }
  UseFolder(data_.InUseFolder, 1);
}

// The fixed folders below `base`, made protected where missing. False, after
// its log line, when they cannot be made or one exists without protection.
bool InUseFiles::UseFixedFolders(const std::wstring& base) {
  platform::FileSystem& fs = machine_.files;
  const std::wstring platformFolder = base + kPlatformFolder, processing = base + kProcessingFolder;
  // Existence is read before anything is created, so the level count reflects only what this call
  // makes.
  const bool platformExists = services_.files.FolderExists(platformFolder);
  const bool processingExists = services_.files.FolderExists(processing);
  // An existing unprotected fixed folder rejects this base entirely.
  if (!ExistingFixedFoldersProtected(base)) return false;
  // An existing protected processing folder is used as is, leaving the created levels at 0.
  if (processingExists) return true;
  // The base itself is made, without protection, when missing; an empty base fails.
  bool made = !base.empty() &&
              (services_.files.FolderExists(base) || services_.files.CreateFolderPath(base, false, 0, false));
  constexpr ProtectedAccess kKind = ProtectedAccess::AdminsSystemFullUsersRead;
  if (made && !platformExists) made = fs.CreateProtectedFolder(platformFolder, kKind) == platform::kOk;
  if (made) made = fs.CreateProtectedFolder(processing, kKind) == platform::kOk;
  if (!made) {
    Log(L" - ERROR: Could not create folder: " + processing);
    return false;
  }
  // Levels record what this call created: 1 for the processing folder alone, 2 for both, so
  // ScheduleFolderDeletions removes only those.
  data_.InUseCreatedLevels = platformExists ? 1 : 2;
  return true;
}

// False, after its log line, when one of the fixed folders below `base`
// exists without protection: someone else may have made it.
bool InUseFiles::ExistingFixedFoldersProtected(const std::wstring& base) {
  for (const std::wstring& folder : {base + kPlatformFolder, base + kProcessingFolder}) {
    if (!services_.files.FolderExists(folder) || machine_.files.IsProtectedFolder(folder)) continue;
    Log(L" - ERROR: The folder " + folder +
        L" already exists but is not protected against changes by non-administrators, so it is not used");
    return false;
  }
  return true;
}

// False when the fixed folders below the alternate cannot be trusted.
bool InUseFiles::SwitchToAlternate(const std::wstring& lineBefore, const std::wstring& alternate,
                                   const std::wstring& below) {
  // The base switches before the check, so the fresh folder and later deletions both use the
  // alternate.
  Log(lineBefore + alternate + below);
  data_.InUseBase = alternate;
  if (!ExistingFixedFoldersProtected(alternate)) return false;
  MakeFixedFoldersOneByOne(alternate);
  return true;
}

// One level each, failures left to the numbered folder's creation.
void InUseFiles::MakeFixedFoldersOneByOne(const std::wstring& base) {
  // Counts only folders this call creates, e.g. a platform folder already present and a processing
  // folder made gives 1.
  int created = 0;
  for (const std::wstring& folder : {base + kPlatformFolder, base + kProcessingFolder}) {
    if (services_.files.FolderExists(folder)) continue;
    if (machine_.files.CreateProtectedFolder(folder, ProtectedAccess::AdminsSystemFullUsersRead) == platform::kOk)
      ++created;
  }
  data_.InUseCreatedLevels = created;
}

bool InUseFiles::MakeNumberedFolder(const std::wstring& folder) {
  return machine_.files.CreateProtectedFolder(folder, ProtectedAccess::AdminsSystemFullUsersRead) ==
         platform::kOk;
}

// ---- one file ----

void InUseFiles::InUseProcess(uint16_t k, const std::wstring& source, const std::wstring& target,
                              bool listForRegistration, bool is64Bit, bool noRegistration) {
  Log(L" - File is IN USE!  Will set to overwrite on reboot.");
  // The folder is chosen on the first in-use file of the run.
  if (data_.InUseFolderNumber == 0) ChooseFolder();
  Parked parked = Park(k, source, target);
  Log(L" - Now setting up reboot replace operation");
  RegisterMove(parked);
  // Every in-use file requires a restart, whether or not it is listed.
  state_.REBOOT = 1;
  if (!listForRegistration) return;
  // Without the protected tree no helper is scheduled, and the file is replaced but not
  // registered.
  if (!protectedTree_) {
    Log(L" - Warning: " + kHelperName + L" is only written to the protected in-use folder below the common "
        L"application data folder, so this file will not be registered after the restart");
    return;
  }
  ListForRegistration(target, is64Bit, noRegistration);
}

// Pending registration keeps ScheduleInUseCleanup from queuing the folder's deletion; the helper
// is scheduled only for the first listed file.
void InUseFiles::ListForRegistration(const std::wstring& target, bool is64Bit, bool noRegistration) {
  data_.InUseRegistrationPending = true;
  WriteRegistrationList(target, is64Bit, noRegistration);
  if (data_.InUseHelperScheduled) return;
  ScheduleHelper();
}

// Sets fromUninstall_, so the task arguments and the RunOnce value carry /PROCUN. A NumberedError,
// such as no folder at all, is logged instead of passed on.
void InUseFiles::ListForRegistrationAtLogon(const std::wstring& target, bool is64Bit) {
  fromUninstall_ = true;
  try {
    if (data_.InUseFolderNumber == 0) ChooseFolder();
    if (!protectedTree_) {
      Log(L" - Warning: " + kHelperName + L" is only written to the protected in-use folder below the common "
          L"application data folder, so " + target + L" will not be registered after the restart");
      return;
    }
    ListForRegistration(target, is64Bit, false);
  } catch (const NumberedError& e) {
    Log(L" - ERROR: " + target + L" could not be listed for registration after the restart: " + e.description());
  }
}

// The new file, and a copy of the file in use for a rollback. A parking copy
// that fails is the item's error: the file would otherwise never be replaced.
InUseFiles::Parked InUseFiles::Park(uint16_t k, const std::wstring& source, const std::wstring& target) {
  Parked p;
  // Named by the item number, e.g. k 7 gives tovakprocren7.dat in the in-use folder.
  p.parked = data_.InUseFolder + L"\\tovakprocren" + Number(k) + L".dat";
  Log(L" - Writing file for reboot replace as: " + p.parked);
  auto failed = [&] {
    services_.files.DeleteFileLong(p.parked, true);
    Log(L" - ERROR: The file could not be written for reboot replace: " + p.parked);
  };
  bool copied = false, verify = false;
  try {
    copied = services_.files.BestFileCopy(source, p.parked, verify, state_.CdFlag, -1, 0);
  } catch (const NumberedError&) {
    failed();
    throw;
  }
  // A copy that reports success but whose size differs from the source also fails; the system
  // error is read before failed() runs its own calls.
  if (!copied || services_.files.FileSize(p.parked) != services_.files.FileSize(source)) {
    const uint32_t error = services_.files.LastSystemError();
    failed();
    throw NumberedError(kErrPathFileAccess, L"InUseProcess",
                        L"The file " + source + L" could not be copied to " + p.parked +
                            L" for its replacement at the next restart (system error " + Number(error) + L").");
  }
  // Whether the target existed decides at rollback between deleting the file the move creates and
  // restoring the kept original.
  p.restartTarget = RestartTargetOf(services_, state_.SystemFolder, target);
  p.targetExisted = services_.files.FileExists(target);
  if (!p.targetExisted) return p;
  const std::wstring original = data_.InUseFolder + L"\\tovakprocorig" + Number(k) + L".dat";
  // A failed copy of the original is only logged; a rollback then removes the parked file instead
  // of restoring.
  if (services_.files.CopyFileLong(target, original, false)) {
    p.original = original;
  } else {
    Log(L" - Warning: The file in use could not be read (Error #" + Number(services_.files.LastSystemError()) +
        L"), so no copy of it is kept; should the install be rolled back, its replacement is called off instead");
  }
  return p;
}

// A restart move that is not registered would leave the old file in place
// while the install reports success: it is the item's error too.
void InUseFiles::RegisterMove(const Parked& p) {
  // Only on NT does a failed registration become an error; elsewhere the parked file is recorded
  // in parked_ either way.
  if (RegisterRestartMove(machine_, services_, PlatformId(), p.parked, p.restartTarget) || !services_.os.IsNt()) {
    parked_.push_back(p);
    return;
  }
  const uint32_t error = services_.files.LastSystemError();
  Log(L" - ERROR: The reboot replace operation could not be set up for: " + p.restartTarget);
  // The parked copy and any kept original are removed before throwing, so they do not stay behind
  // in the folder.
  services_.files.DeleteFileLong(p.parked, true);
  if (!p.original.empty()) services_.files.DeleteFileLong(p.original, true);
  throw NumberedError(kErrPathFileAccess, L"InUseProcess",
                      L"The replacement of " + p.restartTarget + L" at the next restart could not be set up (" +
                          Number(error) + L").");
}

void InUseFiles::WriteRegistrationList(const std::wstring& target, bool is64Bit, bool noRegistration) {
  Log(L" - Write " + kListName + L" to in-use folder");
  const std::wstring list = data_.InUseFolder + L"\\" + kListName;
  SlotGuard slot(services_.files);
  // A new list starts with the base folder and the program id; later files are appended. Each file
  // line is the target, "<64BIT>" when 64-bit, then "<NOREG>" or "<YESREG>", e.g.
  // "C:\x.dll<64BIT><YESREG>".
  if (services_.files.FileExists(list)) {
    services_.files.OpenForAppend(list, slot.Number(), kCpDefault, true);
  } else {
    services_.files.OpenForOutput(list, slot.Number(), kCpDefault, true);
    services_.files.WriteText(slot.Number(), data_.InUseBase);
    services_.files.WriteText(slot.Number(), state_.ProgramId);
  }
  const std::wstring flag = noRegistration ? L"<NOREG>" : L"<YESREG>";
  Log(is64Bit ? L" - Write to TOVAKregisf.dat as 64-bit" : L" - Write to TOVAKregisf.dat as 32-bit");
  services_.files.WriteText(slot.Number(), target + (is64Bit ? L"<64BIT>" : L"") + flag);
}

// ---- the run at the next logon ----

void InUseFiles::ScheduleHelper() {
  const std::wstring exe = data_.InUseFolder + L"\\" + kHelperName;
  // A helper already in the folder is reused as it is.
  if (!services_.files.FileExists(exe)) WriteHelperProgram(exe);
  bool tasksCreated = false;
  // Tasks are tried only with a reachable scheduler on Windows major version 6 or later; whenever
  // no task was created, the RunOnce value is written instead.
  if (!TaskSchedulerReachable() || services_.os.Version().major < 6) {
    Log(kPreVistaLine);
  } else {
    tasksCreated = CreateHelperTasks();
  }
  if (!tasksCreated) WriteRunOnce(exe);
  // Set even when the RunOnce write failed, so the helper is never scheduled twice for one folder.
  data_.InUseHelperScheduled = true;
}

void InUseFiles::WriteHelperProgram(const std::wstring& exe) {
  // The installed uninstaller is copied when present. When it is missing or the copy fails, it is
  // extracted from Setup's own resources, and a failed extraction is only logged.
  const std::wstring installed = state_.InstallFolder + L"\\" + state_.UninstallerName;
  bool copied = false;
  if (services_.files.FileExists(installed)) {
    Log(L" - Copying uninstaller to in-use folder as " + kHelperName);
    copied = services_.files.CopyFileLong(installed, exe, false);
  }
  if (copied) return;
  Log(L" - Decompressing uninstaller to in-use folder as " + kHelperName);
  if (!WriteOwnResource(services_.files, machine_.system, kUninstallerResourceId, exe))
    Log(L" - ERROR: Could not write " + exe);
}

// Without a scheduler this answers false, so the RunOnce value starts the helper.
bool InUseFiles::TaskSchedulerReachable() { return tasks_ != nullptr && tasks_->Reachable(); }

bool InUseFiles::CreateHelperTasks() {
  Log(L" - Attempt creating Task Scheduler tasks for TovakExtraProc to process the registering of sys files after "
      L"restart");
  auto item = [&](int which) {
    return JoinTaskItemLines(
        InUseHelperTaskLines(which, state_.ProgramId, data_.InUseFolder, state_.ProcessUser, fromUninstall_));
  };
  // Results 1 and 2 count as created. Only a failure of this first, user task returns false and
  // brings the RunOnce fallback; the SYSTEM task's result is merely logged, and an unparsed second
  // item is not logged at all.
  const HelperTaskScheduler::Creation first = tasks_->CreateFromItem(item(1));
  if (!first.parsed) {
    Log(L" - Task scheduler didn't work (ReadTS failed), " + std::wstring(kPreVistaWay));
    return false;
  }
  if (first.result != 1 && first.result != 2) {
    Log(L" - Task scheduler didn't work (Error " + Number(first.errorNumber) + L"), " + kPreVistaWay);
    return false;
  }
  Log(L" - Task scheduler logon task created for Admin context: " + kTaskNamePrefix + state_.ProgramId + L"-1");
  const HelperTaskScheduler::Creation second = tasks_->CreateFromItem(item(2));
  if (second.parsed) {
    const bool created = second.result == 1 || second.result == 2;
    Log((created ? L" - Task scheduler logon task created for SYSTEM context: "
                 : L" - Error: Could not create task for SYSTEM context: ") +
        kTaskNamePrefix + state_.ProgramId + L"-2");
  }
  return true;
}

void InUseFiles::WriteRunOnce(const std::wstring& exe) {
  // Written in HKEY_CURRENT_USER's RunOnce key under a name holding the program id; a failure is
  // logged and does not stop the install.
  const platform::RegistryKey key{platform::RegistryRoot::CurrentUser, kRunOnceKey, platform::RegistryView::Default};
  const std::wstring name = L"TovakRegMod" + state_.ProgramId;
  bool created = false;
  platform::SysError error = machine_.registry.CreateKey(key, created);
  if (error == platform::kOk)
    error = machine_.registry.SetValue(
        key, name, TextValue(exe + (fromUninstall_ ? L" /PROCUN" : L"") + L" /PROCREG:" + data_.InUseFolder));
  if (error != platform::kOk)
    Log(L" - ERROR: Could not write the RunOnce value " + name + L" (Error #" + Number(error) + L")");
}

// ---- the end of the install ----

void InUseFiles::ScheduleInUseCleanup() {
  // Nothing was chosen without a folder number. Originals that cannot be deleted now are queued as
  // restart moves with no target.
  if (data_.InUseFolderNumber <= 0) return;
  // The install went through: the kept originals are not needed any more.
  for (const Parked& p : parked_)
    if (!p.original.empty() && !services_.files.DeleteFileLong(p.original, true))
      RegisterRestartMove(machine_, services_, PlatformId(), p.original, std::wstring());
  // Tells a later rollback that the kept originals are gone.
  cleanupDone_ = true;
  // While files await registration the folder stays, since the helper reads the list and runs from
  // it.
  if (data_.InUseRegistrationPending) return;
  ScheduleFolderDeletions();
}

void InUseFiles::ScheduleFolderDeletions() {
  // The numbered folder is queued first, then only the fixed levels this run created, the
  // processing folder before the platform folder, so each child precedes its parent.
  RegisterRestartMove(machine_, services_, PlatformId(), data_.InUseFolder, std::wstring());
  if (data_.InUseCreatedLevels >= 1)
    RegisterRestartMove(machine_, services_, PlatformId(), data_.InUseBase + kProcessingFolder, std::wstring());
  if (data_.InUseCreatedLevels == 2)
    RegisterRestartMove(machine_, services_, PlatformId(), data_.InUseBase + kPlatformFolder, std::wstring());
}

void InUseFiles::RevertForRollback() {
  // With nothing parked, no restart move needs undoing and no folder is queued.
  if (parked_.empty()) return;
  Log(L" - Undo the reboot replace operations of the files in use");
  for (const Parked& p : parked_) RevertOne(p);
  RemoveHelper();
  ScheduleFolderDeletions();
}

void InUseFiles::RevertOne(const Parked& p) {
  // A target that did not exist is queued for deletion at restart, taking away the file the move
  // will create.
  if (!p.targetExisted) {
    RegisterRestartDelete(machine_, services_, PlatformId(), p.restartTarget);
    return;
  }
  // With a kept original and no cleanup yet, the original is registered to move over the target
  // after the parked file's earlier move.
  if (!p.original.empty() && !cleanupDone_) {
    RegisterRestartMove(machine_, services_, PlatformId(), p.original, p.restartTarget);
    return;
  }
  // Otherwise the parked file is deleted now, leaving its registered move nothing to bring over
  // the target.
  if (services_.files.DeleteFileLong(p.parked, true)) {
    Log(L" - Removed " + p.parked + L", so " + p.restartTarget + L" stays as it is at the restart");
  } else {
    Log(L" - ERROR: " + p.parked + L" could not be removed, so it will still replace " + p.restartTarget +
        L" at the restart");
  }
}

// Nothing is left to register after a rollback: the logon run and its files go.
void InUseFiles::RemoveHelper() {
  // The list and helper are deleted whether or not the helper was scheduled; the RunOnce value is
  // deleted only when it was.
  services_.files.DeleteFileLong(data_.InUseFolder + L"\\" + kListName, true);
  services_.files.DeleteFileLong(data_.InUseFolder + L"\\" + kHelperName, true);
  if (!data_.InUseHelperScheduled) return;
  const platform::RegistryKey key{platform::RegistryRoot::CurrentUser, kRunOnceKey, platform::RegistryView::Default};
  machine_.registry.DeleteValue(key, L"TovakRegMod" + state_.ProgramId);
  // Both flags are cleared, so a later ScheduleInUseCleanup does not hold the folder back for a
  // registration that will not happen.
  data_.InUseHelperScheduled = false;
  data_.InUseRegistrationPending = false;
}

}  // namespace tovak
