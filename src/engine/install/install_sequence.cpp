/*
 * Drives one install from start to end. RunInstall calls the phases in a fixed order: the log,
 * associations and program paths; process closing; the restore point; prerequisites; the
 * uninstaller's copy; upgrade preprocessing; Setup's copy and the update module added as file
 * items; the file phase; and EndInstall. EndInstall does links, registry, uninstall records, the
 * programs to run and restore-point finalization. For 64-bit installs, file redirection is
 * switched off and on around chosen steps. cancelMode_ tells the caller how a cancel is handled as
 * the phases pass. Rollback works from what RunInstall built (backups_, inUse_, files_, links_ and
 * the registry undo mark), so it does nothing before RunInstall has begun.
 */
#include "engine/install/install_sequence.h"

#include "core/command_line.h"
#include "core/paths.h"
#include "core/text_case.h"
#include "engine/definition/folder_macros.h"
#include "engine/install/file_associations.h"
#include "engine/install/refused_phases.h"
#include "engine/install/registry_phase.h"
#include "engine/install/install_process_closing.h"
#include "engine/install/install_rollback.h"
#include "engine/definition/macros.h"
#include "engine/own_resources.h"
#include "engine/registry_undo.h"
#include "engine/run_folder.h"
#include "engine/install/prerequisites.h"
#include "engine/install/uninstall_records.h"
#include "engine/setup/interactive_user.h"

namespace tovak {

const wchar_t kSetupCopyName[] = L"tovakexec.dat";

namespace {

// 100 * 1024 = 102400 bytes; a candidate must be strictly larger to count as a real setup program.
constexpr int64_t kSetupCopyMinimumSize = 100 * 1024;
// The begin and end codes given to SetRestorePoint; both calls share restoreSequence_.
constexpr uint32_t kRestoreBegin = 100, kRestoreEnd = 101;

const wchar_t kWindows8Note[] =
    L" - Note: On Windows 8 or greater OS's, a restore point might not actually have been created despite what it "
    L"says above if a restore point had already been created on the system within the previous 24 hours. This is "
    L"'by design' functionality of these OS's.";

// Only the paths and the three modes are set; every other field keeps its default.
InstallFileItem PlainItem(const std::wstring& source, const std::wstring& target) {
  InstallFileItem item;
  item.SourcePath = source;
  item.TargetPath = target;
  item.ErrorMode = 0;
  item.OverwriteMode = 0;
  item.RegisterMode = 1;
  return item;
}

}  // namespace

InstallSequence::InstallSequence(InstallerState& state, platform::Machine& machine, Services& services,
                                 SetupNotices& notices, InstallLog& log, ComponentServices* components,
                                 std::function<void()> advance)
    : state_(state),
      machine_(machine),
      services_(services),
      notices_(notices),
      log_(log),
      components_(components),
      advance_(std::move(advance)) {}
InstallSequence::~InstallSequence() = default;

// False until the file phase exists, so this can be asked at any time.
bool InstallSequence::ChooseOtherFolder() const { return files_ && files_->Result().ChooseOtherFolder; }
const FilePhaseResult* InstallSequence::FileResult() const { return files_ ? &files_->Result() : nullptr; }

// Empty until PrepareUninstaller has made the run folder; callers treat an empty path as "no
// copy".
std::wstring InstallSequence::UninstallerCopy() const {
  return runFolder_.empty() ? std::wstring() : runFolder_ + L"\\S-" + state_.UninstallerName;
}

void InstallSequence::Line(const std::wstring& text) {
  log_.Line(text);
}

// The display decides what a step shows (a progress bar only with
// SHOWPROGRESSBAR); its windows stay live either way.
void InstallSequence::Advance() {
  if (advance_) advance_();
}

bool InstallSequence::Is64BitInstallOn64BitWindows() const {
  return state_.INSTALLAS64BIT && services_.os.Is64BitWindows();
}
bool InstallSequence::IsPatchInstall() const { return state_.OriginalType == ProgramType::Patch; }
// True when TYPE is Patch while OriginalType is not, which keeps an upgrade apart from a patch
// install.
bool InstallSequence::IsUpgradeInstall() const { return state_.TYPE == ProgramType::Patch && !IsPatchInstall(); }

void InstallSequence::RunInstall() {
  cancelMode_ = CancelMode::ByRollback;
  // Taken before any phase adds undo lines, so UndoRegistryChanges runs only this run's lines.
  registryUndoFrom_ = state_.UninstallRegistryStatements.size();
  backups_ = std::make_unique<InstallBackups>(state_, services_.files, log_);
  // Folders made for in-use files are only recorded once the file phase exists; any made earlier
  // are not recorded.
  inUse_ = std::make_unique<InUseFiles>(state_, machine_, services_, [this](const std::wstring& folder) {
    if (files_) files_->RecordCreatedFolder(folder);
  });
  BeginInstall();
  // For 64-bit installs, process closing runs with redirection off, and redirection is back on for
  // the restore point.
  if (Is64BitInstallOn64BitWindows()) SwitchRedirectionOff(L"");
  CloseRunningProcesses(state_, machine_, services_, notices_, log_);
  if (Is64BitInstallOn64BitWindows()) SwitchRedirectionOn();
  CreateRestorePoint();
  Advance();
  // Off again for the prerequisites and the preparation steps; CopyFiles turns it back on.
  if (Is64BitInstallOn64BitWindows()) SwitchRedirectionOff(L"");
  Advance();
  RunPreInstallPrerequisites(state_, machine_, services_);
  SetupActingUser acting(state_, services_);
  PrepareAccessTrustedLocations(state_, machine_, services_, acting.ForUser());
  // Runs before PrepareUninstaller, which uses UninstallerName for the copy.
  if (IsPatchInstall() && state_.UNINSTALLSUPPORT == 1) TakePatchUninstallerName(state_);
  PrepareUninstaller();
  if (IsUpgradeInstall()) {
    Line(L" - BEGIN Preinstall Upgrade Processing");
    PreinstallUpgrade(state_);
    Line(L" - END Preinstall Upgrade Processing");
    Advance();
  }
  // A patch install never adds Setup's copy.
  if (!IsPatchInstall()) AddSetupCopy();
  AddInternetUpdateModule();
  CopyFiles();
  // CopyFiles has already closed the log and removed the uninstaller copy, so EndInstall is
  // skipped.
  if (ChooseOtherFolder()) return;
  EndInstall();
}

// Steps up to the macro pass: the log, associations, the file mode, the program paths.
void InstallSequence::BeginInstall() {
  log_.CreateLog();
  log_.WriteLogHeader(0);
  AddFileTypeAssociations(state_);
  Line(DecideFileMoveMode(state_).logLine);
  InsertProgramPaths();
  if (IsUpgradeInstall()) {
    Line(L" - Insert old version/new version paths into the upgrade files if not specified");
    CompleteUpgradePaths(state_);
  }
  LogKeptFiles();
}

void InstallSequence::InsertProgramPaths() {
  Line(L" - BEGIN inserting the user chosen program path into the Tovakset.dat file");
  ResolveAccessFolder(state_, machine_, services_, L"");
  SubstituteProgramPaths(state_, services_);
  Line(L" - END inserting the user chosen program path into the Tovakset.dat file");
}

void InstallSequence::LogKeptFiles() {
  if (state_.KeepFileList.empty()) return;
  Line(L" - WARNING: The following files listed below were specified by the creator of this installer to NOT be "
       L"uninstalled and will not be added to be uninstalled:");
  for (const std::wstring& path : state_.KeepFileList) Line(L" - NOUNINSTALL: " + path);
}

void InstallSequence::SwitchRedirectionOff(const std::wstring& again) {
  Line(L" - DISABLE 64-BIT File Redirection" + again);
  // Disable is only called when redirection is not already off; a second call just logs success.
  Line(services_.redirection.IsDisabled() || services_.redirection.Disable()
           ? L" - 64-BIT File Redirection disabled"
           : L" - ERROR: Redirection NOT disabled - this is going to be a serious problem...");
}

void InstallSequence::SwitchRedirectionOn() {
  Line(L" - RE-ENABLE 64-BIT File Redirection");
  // Revert is only called when redirection is currently off.
  Line(!services_.redirection.IsDisabled() || services_.redirection.Revert()
           ? L" - 64-BIT File Redirection re-enabled"
           : L" - ERROR: Redirection NOT re-enabled - this could cause problems...");
}

// ---- the restore point ----

bool InstallSequence::RestorePointWanted() const {
  const WindowsVersion& windows = services_.os.Version();
  // Windows before 5.1 never gets a restore point: 5.0 returns false, while 5.1 and 6.x go on.
  if (windows.major < 5 || (windows.major == 5 && windows.minor < 1)) return false;
  // /SRY or ForceRestorePoint wins over NOSYSTEMRESTORE, /SRN and BuilderPresent.
  if (HasSwitch(state_.SwitchText, L"/SRY") || state_.ForceRestorePoint) return true;
  return !state_.NOSYSTEMRESTORE && !HasSwitch(state_.SwitchText, L"/SRN") && !state_.BuilderPresent;
}

void InstallSequence::CreateRestorePoint() {
  if (!RestorePointWanted()) {
    Line(L" - Restore Point not created for this install.");
    return;
  }
  // NAME and VERSION are joined with no separator.
  const std::wstring description = L"Installed " + state_.NAME + state_.VERSION;
  Line(L" - Create Restore Point: " + description);
  // Set before the call, so finalization runs even when the begin call fails; restorePointCreated_
  // is set only on success and is what allows Rollback to remove the point.
  restorePointBegun_ = true;
  if (machine_.shell.SetRestorePoint(kRestoreBegin, description, restoreSequence_)) {
    restorePointCreated_ = true;
    Line(L" - Restore Point created successfully");
    // Windows 6.2 and later get the note.
    if (IsAtLeast(services_.os.Version(), 6, 2)) Line(kWindows8Note);
  } else {
    Line(L" - Restore Point creation failed (okay for non-Admins)");
  }
}

void InstallSequence::FinalizeRestorePoint() {
  if (!restorePointBegun_) return;
  Line(L" - Finalize Restore Point: " + state_.NAME + state_.VERSION + L" Install");
  if (machine_.shell.SetRestorePoint(kRestoreEnd, state_.NAME + state_.VERSION, restoreSequence_)) {
    Line(L" - Restore Point finalization succeeded");
    if (IsAtLeast(services_.os.Version(), 6, 2)) Line(kWindows8Note);
  } else {
    Line(L" - Restore Point finalization failed (okay for non-Admins)");
  }
}

// ---- the uninstaller and Setup's own copy ----

// The uninstaller goes to a folder of this run below the temp folder, under a
// name nobody can prepare in advance and that only Administrators, SYSTEM
// and (when Setup is not elevated) this user may write; the file phase
// installs it from there.
// A folder package may bring its own uninstaller beside Setup (a test
// package); a single Setup.exe always uses the one it carries.
void InstallSequence::PrepareUninstaller() {
  // Without uninstaller support there is no copy, no item change and no error.
  if (state_.UNINSTALLSUPPORT != 1 || state_.UninstallerName.empty()) return;
  UnicodeFile& files = services_.files;
  // The run folder is made once and reused when the install is retried after a new folder choice.
  if (runFolder_.empty())
    runFolder_ = CreateRunFolder(machine_.files, state_.TempFolder, L"TovakSetup-",
                                 RunFolderAccess(machine_.system, services_.os.IsNt()));
  const std::wstring copy = UninstallerCopy();
  if (!copy.empty()) {
    // Any copy left from an earlier attempt is cleared before the new one is written.
    files.SetAttributes(copy, 0);
    files.DeleteFileLong(copy, true);
    const std::wstring beside = StripTrailingBackslash(state_.SourceFolder) + L"\\TovakUninstaller.exe";
    // The copy is taken from beside Setup only when the definition is not read from a resource and
    // that file exists.
    if (!state_.DefinitionFromResource && files.FileExists(beside)) {
      Line(L" - Uninstaller TEST mode - using TovakUninstaller.exe in current path instead of extracting from "
           L"resource");
      files.CopyFileLong(beside, copy, false);
    } else {
      Line(L" - Extract the uninstall program and temporarily place in user's temp folder");
      WriteOwnResource(files, machine_.system, kUninstallerResourceId, copy);
    }
  }
  // Index 1 marks the first file item as the uninstaller; its source becomes the temporary copy.
  // This happens even when the copy is empty, just before the check below raises.
  if (state_.UninstallerItemIndex == 1 && !state_.InstallFileItems.empty()) {
    InstallFileItem& item = state_.InstallFileItems.front();
    item.SourcePath = copy;
    item.TargetPath = StripTrailingBackslash(state_.InstallFolder) + L"\\" + state_.UninstallerName;
  }
  // Raised when there is no run folder or the copy was not written.
  if (copy.empty() || !files.FileExists(copy)) throw UninstallerNotWritten();
}

// Setup keeps a copy of itself in the program folder (for repairs and
// upgrades): the setup program of the package, when it is a real one.
void InstallSequence::AddSetupCopy() {
  if (state_.NOWRITETOVAKFILES) return;
  UnicodeFile& files = services_.files;
  std::wstring chosen;
  for (const wchar_t* name : {L"Setup.exe", L"Install.exe", L"Installer.exe", L"TovakSetup.exe"}) {
    const std::wstring path = StripTrailingBackslash(state_.SourceFolder) + L"\\" + name;
    // The loop never stops early, so the last qualifying name wins: with both Setup.exe and
    // TovakSetup.exe over 102400 bytes, TovakSetup.exe is chosen.
    if (files.FileSize(path) > kSetupCopyMinimumSize) chosen = path;
  }
  if (chosen.empty()) return;
  state_.InstallFileItems.push_back(
      PlainItem(chosen, StripTrailingBackslash(state_.InstallFolder) + L"\\" + kSetupCopyName));
}

void InstallSequence::AddInternetUpdateModule() {
  const std::wstring module = StripTrailingBackslash(state_.TempFolder) + L"\\TovakIU.exe";
  // "/PS" anywhere in the switches, in any case, skips the module.
  if (!state_.INSTALLIU || FindNoCase(state_.SwitchText, L"/PS") != std::wstring::npos) return;
  if (!services_.files.FileExists(module)) return;
  state_.InstallFileItems.push_back(PlainItem(module, StripTrailingBackslash(state_.InstallFolder) + L"\\TovakIU.exe"));
  Line(L" - Internet Update Module was detected and has been added to be installed");
}

// ---- the file phase and what follows it ----

// The file phase switches the 64-bit redirection itself, around the file
// operations only; it is on again when the phase ends, as the shell, process
// launches and the registry need it.
void InstallSequence::CopyFiles() {
  Advance();
  Line(L" - BEGIN Copying Files");
  // Redirection is turned back on before the file phase so that the phase can switch it itself.
  if (services_.redirection.IsDisabled()) services_.redirection.Revert();
  // Stored in a member that lives as long as files_; progress steps from the file phase pass
  // through Advance.
  phaseParts_ = {backups_.get(), components_, [this] { Advance(); }, inUse_.get()};
  files_ = std::make_unique<FilePhase>(state_, services_, notices_, phaseParts_);
  files_->InstallFiles();
  services_.files.ClearListings();
  // Going back to the folder choice: files and the log are closed, the log path is recorded in
  // Normal mode and the uninstaller copy is deleted. The run folder stays for the next attempt.
  if (ChooseOtherFolder()) {
    services_.files.CloseFile(UnicodeFile::kAllSlots);
    log_.CloseLog();
    if (state_.uiMode == UiMode::Normal) SetLastInstallLogPath(state_, machine_, services_.os, state_.LogPath);
    services_.files.DeleteFileLong(UninstallerCopy(), true);
    return;
  }
  Line(L" - END Copying Files");
  Advance();
}

void InstallSequence::EndInstall() {
  if (IsUpgradeInstall()) PostcopyUpgrade(state_);
  UninstallInfo uninstallInfo(state_, machine_, services_, notices_);
  uninstallInfo.ChooseUninstallFileName();
  if (IsPatchInstall()) {
    AddPatchAutoUninstall(state_);
    Advance();
  }
  // From here a cancel is ignored until the uninstall definition is written below.
  cancelMode_ = CancelMode::Ignored;
  ProcessModifyRights(state_);
  if (IsPatchInstall() && state_.UNINSTALLSUPPORT == 1) AddPatchUninstallLink(state_);
  WriteIntermediary(state_);
  ProcessTaskItems(state_);
  ProcessLinks();
  SetupActingUser acting(state_, services_);
  ProcessRegistry(state_, machine_, services_, acting.ForUser());
  ProcessAclItems(state_);
  // In-use cleanup is scheduled before the uninstall entry is registered and the definition is
  // written.
  inUse_->ScheduleInUseCleanup();
  uninstallInfo.RegisterUninstallEntry();
  ExamineOpenProgramLevel(state_);
  // Records() gathers the file phase result, the links and the backup numbers.
  uninstallInfo.WriteUninstallDefinition(Records());
  cancelMode_ = CancelMode::ByUninstaller;
  Advance();
  RunTaskRunItems(state_);
  RunProgramItems(state_);
  // A patch is recorded for a patch install, or for any install that names one in
  // SETINSTALLEDPATCH.
  if (IsPatchInstall() || !state_.SETINSTALLEDPATCH.empty()) RecordPatch(state_);
  FinalizeRestorePoint();
  Line(L" - END Program Installation");
  log_.WriteLogLine(L"");
  log_.WriteLogLine(L"**PROGRAM INSTALLATION COMPLETE!**");
  if (state_.FORCESHELLUPDATE || state_.ShellRefreshNeeded) machine_.shell.NotifyAssociationsChanged();
  cancelMode_ = CancelMode::Complete;
  Advance();
}

// The link folders are made the way the file phase makes its own, so that
// the uninstaller removes them with the others.
void InstallSequence::ProcessLinks() {
  SetupActingUser acting(state_, services_);
  LinkPhaseParts parts;
  // Relies on files_, which exists here because EndInstall only runs after CopyFiles.
  parts.createFolder = [this](const std::wstring& folder) { files_->CreateTargetFolder(folder, 0, false); };
  parts.desktopUser = acting.ForUser();
  links_ = CreateLinks(state_, machine_, services_, notices_, parts);
}

InstallRecords InstallSequence::Records() const {
  InstallRecords records;
  if (const FilePhaseResult* done = FileResult()) {
    records.InstalledFileList = done->InstalledFileList;
    records.CreatedFolderList = done->CreatedFolderList;
  }
  records.LinkFiles = links_.RecordedFiles;
  if (backups_) {
    // A number of 0 stands for "no backups of this kind were made".
    records.OverwriteBackupNumber = backups_->OverwriteBackupsMade() ? backups_->OverwriteBackupNumber() : 0;
    records.SystemBackupNumber = backups_->SystemBackupsMade() ? backups_->SystemBackupNumber() : 0;
    records.BackupIndexFiles = backups_->IndexFiles();
  }
  return records;
}

// ---- undoing ----

void InstallSequence::RemoveRunFolder() {
  if (runFolder_.empty()) return;
  UnicodeFile& files = services_.files;
  const std::wstring copy = UninstallerCopy();
  files.SetAttributes(copy, 0);
  files.DeleteFileLong(copy, true);
  // runFolder_ is cleared only when the folder is really gone, so a later call tries again.
  if (files.RemoveFolderLong(runFolder_, true)) runFolder_.clear();
}

// The undo lines this run made (fonts, registry statements, the entry in the
// list of installed programs), carried out as the uninstaller would.
void InstallSequence::UndoRegistryChanges() {
  std::vector<std::wstring>& lines = state_.UninstallRegistryStatements;
  // Nothing to undo when this run added no lines.
  if (lines.size() <= registryUndoFrom_) return;
  const std::vector<std::wstring> made(lines.begin() + static_cast<std::ptrdiff_t>(registryUndoFrom_), lines.end());
  RegistryUndoRules rules;
  // The default is 64-bit only when the install is 64-bit and registry processing is too; the
  // uninstall entry follows INSTALLAS64BIT alone.
  rules.defaultBits = state_.INSTALLAS64BIT && state_.PROCESSREGISTRYAS64BIT ? 64 : 32;
  rules.entryBits = state_.INSTALLAS64BIT ? 64 : 32;
  // The plain desktop user: a user who cannot be reached skips the line, it never ends Setup here.
  DesktopUser* user = state_.ImpersonateUser ? services_.desktopUser : nullptr;
  try {
    if (RunRegistryUndo(ReadUninstallRegistry(made), rules, machine_, services_, user))
      machine_.shell.NotifyAssociationsChanged();
  } catch (const NumberedError& error) {
    Line(L" - Registry changes could not all be undone: " + error.description());
  }
  // This run's lines are dropped after the undo so that a second undo cannot repeat them.
  lines.resize(registryUndoFrom_);
}

void InstallSequence::Rollback() {
  // A static empty list, so RollbackRecord's references stay valid when there is no file phase
  // result.
  static const std::vector<std::wstring> kNone;
  // No backups_ means RunInstall never began, so there is nothing to undo.
  if (!backups_) return;
  RollbackSteps steps;
  steps.components = components_;
  steps.undoInUseFiles = [this] { inUse_->RevertForRollback(); };
  // Only a restore point that was made has a sequence number to remove it by.
  if (restorePointCreated_) steps.removeRestorePoint = [this] { machine_.shell.RemoveRestorePoint(restoreSequence_); };
  const FilePhaseResult* done = FileResult();
  // The links this run wrote go with the files, before the folders that hold them.
  std::vector<std::wstring> made = done ? done->InstalledFileList : kNone;
  made.insert(made.end(), links_.CreatedFiles.begin(), links_.CreatedFiles.end());
  RollbackRecord record{made, done ? done->CreatedFolderList : kNone, *backups_,
                        !state_.InstallFolderCreatedLevels.empty(), L""};
  RollbackInstall(state_, record, services_, notices_, steps);
  // The registry undo comes after the files and folders; the run folder, which holds the
  // uninstaller copy, goes last.
  UndoRegistryChanges();
  RemoveRunFolder();
  // The levels above the program folder that Setup made for it go too, when empty.
  for (const std::wstring& level : state_.InstallFolderCreatedLevels) services_.files.RemoveFolderLong(level, true);
}

}  // namespace tovak
