/*
 * Installs every file item of a Setup run in the order the items are listed. InstallFiles hands
 * each item to ProcessItem, which sends it to either the system-file path or the normal-file path;
 * the normal path then splits into wildcard, uninstaller, component and plain files. An existing
 * file is replaced only after InstallBackups has made a verified copy of it. A NumberedError from
 * any item goes to HandleItemError, which either lets the phase go on, parks the file for the next
 * restart through InUseFiles, or raises the error again. Across items the phase shares the
 * redirection state (phaseRedirectionOff_, redirectionToggled_), the progress points and result_,
 * which collects the installed-file list, the created folders, the overwrite count and
 * ChooseOtherFolder.
 */
#include "engine/install/install_files.h"

#include <climits>
#include <map>
#include <optional>

#include "core/file_install_rules.h"
#include "core/install_item_text.h"
#include "core/language_text.h"
#include "core/paths.h"
#include "core/text_case.h"

namespace tovak {
namespace {

// The source name that every ItemError carries.
constexpr wchar_t kSource[] = L"InstallFiles";
// Put into a target path when its folder could not be resolved; ProcessItem then fails the item
// with kErrTargetFolder before anything is written.
constexpr wchar_t kFolderNotFound[] = L"<FOLDERNOTFOUND>";
// Either marker in a target routes the item to InstallSystemFile, and PrepareSystemTarget replaces
// it with SystemFolder.
constexpr wchar_t kSystem32Marker[] = L"<SYSTEMFOLDER32BIT>";
constexpr wchar_t kSystem64Marker[] = L"<SYSTEMFOLDER64BIT>";
// The unit of ALLOWINSTALLFILEMOVES: a setting of 5 becomes a threshold of 5 * 1048576 bytes.
constexpr int64_t kMegabyte = 1048576;
// Means that no system error has been recorded for the item yet; it never equals 32 or 33, so it
// never triggers the in-use hand-over.
constexpr uint32_t kNoSystemError = UINT32_MAX;

// Replaces only the first match, without regard to case. Callers first confirm the marker is
// present with ContainsNoCase. Example: "<SYSTEMFOLDER32BIT>\x.dll" with SystemFolder
// "C:\Windows\System32" gives "C:\Windows\System32\x.dll".
std::wstring ReplaceMarker(const std::wstring& text, const std::wstring& marker, const std::wstring& value) {
  std::size_t at = FindNoCase(text, marker);
  return text.substr(0, at) + value + text.substr(at + marker.size());
}

NumberedError ItemError(int32_t number, const std::wstring& description) {
  return NumberedError(number, kSource, description);
}

// 32 and 33 are the Windows sharing-violation and lock-violation codes: another process holds the
// file open.
bool IsInUseError(uint32_t systemError) { return systemError == 32 || systemError == 33; }

// The markers of a component's entry in the installed-file list.
std::wstring Bitness(bool is64Bit) { return is64Bit ? L"<64BIT>" : L"<32BIT>"; }
// Entries come out as, for example, "C:\Shared\x.dll<64BIT><YESREG>", marking the bitness and
// whether the component is to be registered.
std::wstring WishText(bool wish) { return wish ? L"<YESREG>" : L"<NOREG>"; }

}  // namespace

// The short text of the fatal condition, used when the program folder already holds a file to be
// installed.
const wchar_t kFilesExistReturnError[] =
    L"One or more of the files that need to be installed already exist in the target folder.";

// Moves are tried only when Setup runs from the temp folder; otherwise n is 0 and every file is
// copied. A setting of 1 gives a threshold of 1 byte, meaning every file. 30 gives the same number
// as the general formula but has its own log text. Negative values copy.
FileMoveMode DecideFileMoveMode(const InstallerState& state) {
  const long long n = state.RunningFromTemp ? state.ALLOWINSTALLFILEMOVES : 0;
  if (n <= 0) return {0, L" - File installation mode: Copy"};
  if (n == 1) return {1, L" - File installation mode: Attempt move for all files"};
  if (n == 30) return {30 * kMegabyte, L" - File installation mode: Attempt move for larger files, otherwise copy"};
  return {n * kMegabyte,
          L" - File installation mode: Attempt move for files over " + std::to_wstring(n) + L"MB, otherwise copy"};
}

// One item as the phase works on it: its record and its split paths.
struct FilePhase::Item {
  // Holds a reference, not a copy: InstallWildcard rewrites record.TargetPath through it.
  explicit Item(InstallFileItem& r) : record(r) {}
  InstallFileItem& record;
  bool uninstaller = false;
  bool font = false;
  bool systemFile = false;
  bool register64 = false;
  // target is split into targetFolder and targetName by SetTarget; sourceFolder is the folder part
  // of the source path.
  std::wstring target, targetFolder, targetName, sourceFolder;
  // The file being written when an error arrives, for the in-use hand-over.
  std::wstring currentSource, currentTarget;
  // Filled at the step that failed, and read by HandleItemError to decide whether the file was in
  // use.
  uint32_t failureSystemError = kNoSystemError;
  // Keeps the three target fields in step. PrepareSystemTarget calls it again once the markers are
  // resolved.
  void SetTarget(const std::wstring& path) {
    target = path;
    PathParts parts = SplitFolderAndName(path);
    targetFolder = parts.folder;
    targetName = parts.name;
  }
};

FilePhase::FilePhase(InstallerState& state, Services& services, SetupNotices& notices, FilePhaseParts& parts)
    : state_(state), services_(services), notices_(notices), parts_(parts), files_(services.files) {}

// ---- the phase ----

void FilePhase::InstallFiles() {
  // Fixed once, before any file is written, so that every copy of the phase uses the same
  // threshold.
  moveThreshold_ = DecideFileMoveMode(state_).threshold;
  // A patch install writes over existing files on purpose, so it skips this check.
  if (!IsPatchInstall()) {
    Log(L" - Check to see if any files to copy already exist in the path the user wants to install to");
    // Stops before any file, folder or backup is made, and reports through ChooseOtherFolder.
    if (ExistingFilesInProgramFolder()) return ReportFilesExist();
  }
  // A 64-bit install writes with the redirection off; it is on again when the phase ends.
  phaseRedirectionOff_ = state_.INSTALLAS64BIT && services_.os.Is64BitWindows();
  // This failure comes before the try block, so nothing is reverted: nothing was changed.
  if (phaseRedirectionOff_ && !services_.redirection.Disable())
    throw ItemError(kErrRedirection, L"64-bit redirection could not be disabled.");
  const std::size_t count = state_.InstallFileItems.size();
  // Below kFilePhaseProgressPoints (P) items, each item advances one point. Otherwise step = count
  // / P by integer division; with count = 2P + 1, step is 2.
  const std::size_t step = count < kFilePhaseProgressPoints ? 1 : count / kFilePhaseProgressPoints;
  // Points the items cannot take go to the folders of wildcard items, the rest to the end.
  const std::size_t itemPoints = (count + step - 1) / step;
  // With fewer than P items, the points the items leave over are spent one per folder by
  // InstallWildcard; EndPhase gives any remainder.
  sparePoints_ = itemPoints < kFilePhaseProgressPoints ? kFilePhaseProgressPoints - static_cast<int>(itemPoints) : 0;
  try {
    // ChooseOtherFolder, set by a wildcard file found in the program folder, stops the loop before
    // the next item.
    for (std::size_t i = 0; i < count && !result_.ChooseOtherFolder; ++i) {
      if (i % step == 0) Advance();
      Item item(state_.InstallFileItems[i]);
      // An UninstallerItemIndex of 1 means the first item is the uninstaller.
      item.uninstaller = state_.UninstallerItemIndex == 1 && i == 0;
      Log(L"");
      Log(L" - Processing file (ERROR MODE " + std::to_wstring(item.record.ErrorMode) + L"): " +
          item.record.TargetPath);
      // Each item's error is handled on its own, so an item with ErrorMode 0 or an in-use file
      // does not end the phase.
      try {
        ProcessItem(item);
      } catch (const NumberedError& error) {
        HandleItemError(item, error, item.failureSystemError);
      }
    }
    // EndPhase runs only after every item; any error out of the loop skips it and goes to the
    // catch below.
    EndPhase();
  } catch (...) {
    // The rollback that follows reads what the indexes hold.
    if (parts_.backups) parts_.backups->CloseIndexes(false);
    // The revert result is ignored here so that the original error is the one raised.
    if (phaseRedirectionOff_) services_.redirection.Revert();
    throw;
  }
  // After a normal end, a failed revert is an error of its own.
  if (phaseRedirectionOff_ && !services_.redirection.Revert())
    throw ItemError(kErrRedirection, L"64-bit redirection could not be re-enabled.");
}

// Never gives more than kFilePhaseProgressPoints points, however often it is called.
void FilePhase::Advance() {
  if (!state_.SHOWPROGRESSBAR || progressPoints_ >= kFilePhaseProgressPoints) return;
  ++progressPoints_;
  if (parts_.advance) parts_.advance();
}

// The points not given yet, the backup indexes closed (and, after a normal
// end, made read-only in hidden folders: the backups log those steps), the
// redirection as the phase found it.
void FilePhase::EndPhase() {
  while (state_.SHOWPROGRESSBAR && progressPoints_ < kFilePhaseProgressPoints) Advance();
  // After a run stopped by ChooseOtherFolder, the indexes are closed without being made read-only
  // or hidden.
  if (parts_.backups) parts_.backups->CloseIndexes(!result_.ChooseOtherFolder);
  // Passing true makes a successful switch back go unlogged.
  RestoreRedirection(true);
  if (result_.ChooseOtherFolder) ReportFilesExist();
}

// The error is always logged first; what happens next depends on the item's ErrorMode and the
// system error.
void FilePhase::HandleItemError(const Item& item, const NumberedError& error, uint32_t systemError) {
  Log(L" - An error occurred (Error #" + std::to_wstring(error.number()) + L"): " + error.description());
  // ErrorMode 0: the item is only logged, and the phase goes on with the next item.
  if (item.record.ErrorMode == 0) return;
  // Only a failure during a write step (currentTarget is set by ReplaceWithBackup or CopyChecked)
  // can be parked; earlier failures are raised.
  if (IsInUseError(systemError) && !item.currentTarget.empty()) {
    Log(item.register64 ? L" - Call InUseProcess (64-bit)" : L" - Call InUseProcess (32-bit)");
    // Without InUseFiles, an in-use file falls through and is raised like any other error.
    if (parts_.inUse) return ReplaceAtRestart(item);
  }
  throw error;
}

// The file goes in at the next restart and is recorded as installed; a
// component is listed for registration after the restart unless its item says
// not to register it.
void FilePhase::ReplaceAtRestart(const Item& item) {
  // Uses the path being written when the error came, which for a wildcard item is one file of the
  // set, not the item's target.
  const std::wstring& target = item.currentTarget;
  const bool component = IsComponentPath(target);
  const bool noRegistration = item.record.RegisterMode == 1;
  // Numbers the parked files 1, 2, 3 … across the run, which keeps them unique as InUseProcess
  // requires.
  parts_.inUse->InUseProcess(++inUseCount_, item.currentSource, target, component, item.register64,
                               noRegistration);
  // The file counts as installed even though it arrives at the restart; a component entry carries
  // its bitness and registration wish.
  result_.InstalledFileList.push_back(
      component ? target + Bitness(item.register64) + WishText(!noRegistration) : target);
}

// Items whose target already lies in the program folder; wildcard items are
// expanded here too, so that the attempt stops before anything is copied.
bool FilePhase::ExistingFilesInProgramFolder() {
  // Stops at the first item that finds a file; within a wildcard item the listing is still walked
  // to its end.
  bool found = false;
  for (std::size_t i = 0; i < state_.InstallFileItems.size() && !found; ++i) {
    const InstallFileItem& item = state_.InstallFileItems[i];
    // Skips the uninstaller and items already marked for NOUPGRADE skipping, which ProcessItem
    // would ignore too.
    if ((state_.UninstallerItemIndex == 1 && i == 0) || item.NoUpgradeState == 2) continue;
    // Only targets inside the program folder and outside the system folder can stop the install.
    if (!IsInFolder(item.TargetPath, state_.InstallFolder) || ContainsNoCase(item.TargetPath, state_.SystemFolder)) continue;
    if (!IsWildcardSource(item.SourcePath)) {
      found = files_.FileExistsByAttributes(item.TargetPath);
      continue;
    }
    const std::wstring sourceFolder = SourceFolderPart(item.SourcePath);
    const std::wstring targetFolder = SourceFolderPart(item.TargetPath);
    // Example: source folder "D:\src" and file "D:\src\a\b.txt" with target folder "C:\Prog" give
    // the target "C:\Prog\a\b.txt".
    files_.ListFiles(sourceFolder, SourceNamePattern(item.SourcePath), kListFiles, IsRecursiveSource(item.SourcePath),
                     false, false, false, INT_MAX, INT_MAX);
    // Nothing lies in a folder that is not there: each target folder is asked once.
    std::map<std::wstring, bool> folderThere;
    for (const std::wstring& file : files_.ListA()) {
      const std::wstring target = targetFolder + file.substr(sourceFolder.size());
      const std::wstring folder = SplitFolderAndName(target).folder;
      auto known = folderThere.find(folder);
      // Each folder's existence is asked once, so thousands of files in a missing folder cost a
      // single check.
      if (known == folderThere.end()) known = folderThere.emplace(folder, files_.FolderExists(folder)).first;
      if (!found && known->second && files_.FileExistsByAttributes(target)) found = true;
    }
    // Cleared so that the next wildcard item's listing starts empty.
    files_.ClearListings();
  }
  return found;
}

// Sets ChooseOtherFolder as well, so both the pre-check and the wildcard stop report the same way;
// passive runs stay quiet.
void FilePhase::ReportFilesExist() {
  result_.ChooseOtherFolder = true;
  FatalCondition fatal;
  fatal.text = LanguageText(state_.Language, 36);
  fatal.shortText = kFilesExistReturnError;
  fatal.exitCode = exit_code::kFilesExist;
  fatal.quietWhenPassive = true;
  ReportFatal(state_, fatal, notices_, files_, state_.TempFolder);
}


// ---- one item ----

void FilePhase::ProcessItem(Item& item) {
  InstallFileItem& record = item.record;
  // State 2: an upgrade whose target exists or will come from the upgraded data; the item is
  // skipped without error.
  if (record.NoUpgradeState == 2) {
    Log(L" - Ignoring this item since <NOUPGRADE> flag found. This is an upgrade install and target already exists "
        L"or will likely exist from upgraded data.");
    return;
  }
  if (ContainsNoCase(record.TargetPath, kFolderNotFound)) {
    Log(L" - ERROR: The folder could not be located - NOT copied.");
    throw ItemError(kErrTargetFolder, L"The folder could not be located.");
  }
  Log(L" - Getting just the folder path and just the filename of the TARGET");
  item.SetTarget(record.TargetPath);
  Log(L" - Getting just the folder path and just the filename of the SOURCE");
  item.sourceFolder = SourceFolderPart(record.SourcePath);
  // A font needs the component services; calling Components here raises before any copy when they
  // are missing.
  if (IsInFolder(item.targetFolder, state_.FontsFolder)) {
    Log(L" - Fonts folder detected for the target and the font(s) will be installed using the Admin-mode processing.");
    item.font = true;
    Components();
  }
  Log(L" - Starting Conditional Testing");
  // A switch made for an earlier system file is undone before this item is tested, so each item
  // starts from the phase's redirection state.
  RestoreRedirection(false);
  // The default bitness for registration; InstallNormalFile and PrepareSystemTarget may change it.
  item.register64 = state_.INSTALLAS64BIT;
  // A target with either marker counts as a system file, even before the marker is resolved.
  if (ContainsNoCase(item.target, state_.SystemFolder) || ContainsNoCase(item.target, kSystem32Marker) ||
      ContainsNoCase(item.target, kSystem64Marker)) {
    InstallSystemFile(item);
  } else {
    InstallNormalFile(item);
  }
}

// An earlier system file switched the redirection away from the phase's state: switch it back.
void FilePhase::RestoreRedirection(bool phaseEnd) {
  // Clears the flag before switching, so a failed switch is not retried for the next item.
  if (!redirectionToggled_) return;
  redirectionToggled_ = false;
  // turnOn means the phase runs with redirection on, so a system file must have turned it off.
  const bool turnOn = !phaseRedirectionOff_;
  const std::wstring what = phaseEnd ? L" - Previously a system file turned " : L" - Previously a file turned ";
  Log(what + (turnOn ? L"off 64-bit filesystem redirection so it must be re-enabled"
                     : L"on 64-bit filesystem redirection so it must be turned back off"));
  if (turnOn ? services_.redirection.Revert() : services_.redirection.Disable()) {
    if (!phaseEnd)
      Log(turnOn ? L" - 64-bit filesystem redirection turned back on successfully"
                 : L" - 64-bit filesystem redirection turned back off successfully");
    return;
  }
  const std::wstring verb = turnOn ? L"re-enabled" : L"turned back off";
  Log(L" - ERROR: 64-bit redirection could not be " + verb +
      L".  Install MUST be cancelled as the installation otherwise will not be correct!");
  // A redirection left in the wrong state would put later files in the wrong folder, so the item
  // fails however ErrorMode is set.
  throw ItemError(kErrRedirection, L"64-bit redirection could not be " + verb + L".");
}

// ---- normal files ----

void FilePhase::InstallNormalFile(Item& item) {
  Log(L" - File is not a system file");
  // Mode 2 registers as 32-bit, 3 as 64-bit, and 4 with the install's bitness; other modes keep
  // the default set in ProcessItem.
  const int registerMode = item.record.RegisterMode;
  if (registerMode == 2) item.register64 = false;
  if (registerMode == 3) item.register64 = true;
  if (registerMode == 4) item.register64 = state_.INSTALLAS64BIT;
  // The folder gets the source folder's attributes, and every level it adds is recorded in
  // CreatedFolderList.
  if (!files_.FolderExists(item.targetFolder)) {
    Log(L" - The target folder does not exist");
    Log(L" - Creating target folder: " + item.targetFolder);
    CreateLikeSource(item.targetFolder, item.sourceFolder);
  }
  // The order matters: a wildcard source wins over the uninstaller and component checks, and the
  // uninstaller over the component check.
  if (IsWildcardSource(item.record.SourcePath)) return InstallWildcard(item);
  if (item.uninstaller) return InstallUninstaller(item);
  if (IsComponentPath(item.target)) return InstallComponent(item, item.record.SourcePath, item.target, false);
  InstallPlainFile(item, item.record.SourcePath, item.target);
}

void FilePhase::InstallPlainFile(Item& item, const std::wstring& source, const std::wstring& target) {
  std::optional<Replaced> replaced;
  // Three outcomes: an existing file is kept or overwritten depending on OverwriteMode and whether
  // this is a patch, and a missing file is copied.
  switch (DecidePlainFile(files_.FileExistsByAttributes(target), item.record.OverwriteMode, IsPatchInstall())) {
    case PlainFileAction::Keep:
      Log(L" - File already exists. Overwrite mode is not enabled, so this file will not be overwritten. This may "
          L"possibly lead to unpredictable results for the user.");
      return;
    case PlainFileAction::Overwrite:
      ++result_.OverwriteCount;
      Log(IsPatchInstall() ? L" - The file already exists but this is a patch install so we'll overwrite it"
                           : L" - The file already exists but Overwrite mode is enabled so we'll overwrite it");
      Log(L" - Change original file attribute to normal");
      // An overwritten file goes to the OverwriteFileBackups kind, which the rollback copies back.
      replaced = ReplaceWithBackup(item, source, target, false, L" - Remove original file", L" - Copying file");
      break;
    case PlainFileAction::Copy:
      Log(L" - Copying file");
      CopyChecked(item, source, target);
      break;
  }
  Log(L" - File copied successfully");
  result_.InstalledFileList.push_back(target);
  if (item.font) InstallFont(target, false);
  // replaced is set only on the Overwrite path, so a fresh copy never takes the old file's
  // attributes.
  if (replaced && IsPatchInstall() && item.record.Attributes >= 0) {
    Log(L" - Since this is a patch install, we're going to set the file attributes to match the overwritten file");
    CopyPatchAttributes(target, replaced->attributes);
  }
}

// Reads the attributes back and logs whether they were actually set; a mismatch is not an error.
void FilePhase::CopyPatchAttributes(const std::wstring& target, uint32_t attributes) {
  Log(L" - File attributes to set: " + std::to_wstring(attributes));
  files_.SetAttributes(target, attributes);
  Log(files_.GetAttr(target) == attributes ? L" - Attributes set" : L" - Attributes NOT set");
}

void FilePhase::InstallFont(const std::wstring& target, bool wildcard) {
  // added > 0 means the font was added, kFontAlreadyInstalled means nothing was tried, and any
  // other value is a failure that is only logged.
  const int added = Components().InstallFont(target, SplitFolderAndName(target).name);
  if (added > 0)
    Log(wildcard ? L" - Font was seemingly successfully added." : L" - Font was seemingly successfully added/registered.");
  else if (added == kFontAlreadyInstalled)
    Log(L" - Note: Font was already seemingly installed in the system font table, so install was not attempted.");
  else
    Log(wildcard ? L" - Warning: Font was seemingly NOT added." : L" - Warning: Font was seemingly NOT added/registered.");
}

// Raises kErrOperation when the run has no component services. Callers call it before copying, so
// such an item fails before anything is written.
ComponentServices& FilePhase::Components() {
  if (!parts_.components)
    throw ItemError(kErrOperation, L"Registering components, counting shared DLLs and installing fonts are not "
                                   L"available in this run.");
  return *parts_.components;
}

// ---- the uninstaller ----

namespace {

constexpr wchar_t kUninstallerMissing[] =
    L"ERROR: The uninstaller could not be located to be written for the install. The install cannot continue. This "
    L"is potentially a sign that some security software has incorrectly blocked the uninstaller - you may wish to "
    L"try disabling any such software and then trying to install again.";

}  // namespace

// Written only over an older uninstaller; without it in place the install cannot go on.
void FilePhase::InstallUninstaller(Item& item) {
  const std::wstring& source = item.record.SourcePath;
  Log(L" - This is the uninstall file");
  Log(L" - Check to see if uninstall file already exists");
  bool copy = true;
  if (files_.FileExists(item.target)) {
    Log(L" - Uninstall file already exists");
    Log(L" - Getting version info of the SOURCE Uninstall file");
    // A missing version resource counts as version "0".
    const std::wstring sourceVersion = files_.ReadVersionResource(source) ? VersionText(files_.LastVersion().file) : L"0";
    Log(L" - Source version: " + sourceVersion);
    Log(L" - Getting version info of the already existing Uninstall file");
    const std::wstring targetVersion =
        files_.ReadVersionResource(item.target) ? VersionText(files_.LastVersion().file) : L"0";
    Log(L" - Target version: " + targetVersion);
    const VersionOrder order = CompareVersions(sourceVersion, targetVersion).order;
    // Only a strictly newer source replaces the existing uninstaller; an equal or older one leaves
    // it in place.
    copy = order == VersionOrder::Newer;
    if (order == VersionOrder::Equal) Log(L" - They are the same versions - don't copy this file");
    if (order == VersionOrder::Older) Log(L" - The source is older than the already existing file - don't copy");
    if (copy) {
      Log(L" - The source Uninstall file is a greater version than the already existing one");
      Log(L" - Set file attributes of already existing Uninstall file to normal");
      files_.SetAttributes(item.target, 0);
      Log(L" - Delete the already existing Uninstall file");
      // Deleted before the copy because CopyChecked needs a free name.
      files_.DeleteFileLong(item.target, true);
    }
  } else {
    Log(L" - Uninstall file does not already exist");
  }
  if (copy) {
    Log(L" - Copy the source Uninstall file to the target");
    // A failed copy is only logged; whether the install can go on is decided by the FileExists
    // check below.
    try {
      CopyChecked(item, source, item.target);
    } catch (const NumberedError& error) {
      Log(L" - An error occurred (Error #" + std::to_wstring(error.number()) + L"): " + error.description());
    }
  }
  // True as well when the older uninstaller was kept and no copy was attempted.
  const bool written = files_.FileExists(item.target);
  Log(written ? L" - Uninstall file processed successfully" : std::wstring(L" - ") + kUninstallerMissing);
  Log(L" - Removing source uninstall file");
  // The source uninstaller is removed whether or not the target was written.
  files_.DeleteFileLong(source, true);
  if (written) return;
  // With no uninstaller at the target, Setup ends with the critical exit code, whatever the item's
  // ErrorMode.
  FatalCondition fatal;
  fatal.text = std::wstring(kUninstallerMissing) + L" When you click OK, Setup will end.";
  fatal.shortText = kUninstallerMissing;
  fatal.exitCode = exit_code::kCritical;
  throw fatal;
}

// ---- components ----

namespace {

constexpr wchar_t kSkipRegistration[] = L" - Skipping registration of file since Registration Mode is not enabled";

}  // namespace

// DLL and OCX files outside the system folders. Those outside the program
// folder are counted, since other programs may share them.
void FilePhase::InstallComponent(Item& item, const std::wstring& source, const std::wstring& target, bool wildcard) {
  // Decides two things: whether WantsRegistration applies its in-program-folder rule, and whether
  // a shared-DLL counter is kept.
  const bool inProgramFolder = IsInFolder(target, state_.InstallFolder);
  const bool wish = WantsRegistration(inProgramFolder, item.record.RegisterMode);
  // Raises before any copy when the component services are needed but missing.
  if (wish || !inProgramFolder) Components();
  const std::wstring copyLine =
      wildcard ? L" - Copy file: " + source + L" to " + target + L" (DLL/OCX file)" : L" - Copying file";
  if (!files_.FileExistsByAttributes(target)) {
    if (!wildcard) {
      Log(L" - File is a DLL/OCX that's not going to system folder");
      Log(L" - File does not already exist");
    }
    Log(copyLine);
    CopyChecked(item, source, target);
    // A component in the program folder is listed directly; one outside is listed by
    // CountComponent only once its counter is written.
    if (inProgramFolder)
      result_.InstalledFileList.push_back(target + Bitness(item.register64) + WishText(wish));
    else
      CountComponent(item, target, wish, false);
    if (!wish) return Log(kSkipRegistration);
    RegisterComponent(item, target);
    return;
  }
  Log(wildcard ? L" - File " + target + L" is a DLL/OCX that's not going to system folder and it already exists in "
                 L"the target"
               : L" - File is a DLL/OCX that's not going to system folder");
  Log(L" - File already exists");
  VersionOrder order;
  // A missing version resource leaves the existing file as it is and ends the item without an
  // error.
  if (!ReadVersions(source, target, false, order)) return;
  // Empty means that no counter is kept.
  const std::wstring counted = inProgramFolder ? std::wstring() : target;
  if (ReplacesComponent(order))
    ReplaceComponent(item, source, target, counted, wish, wildcard ? copyLine : L" - Copy the source file to target");
  else
    KeepExistingComponent(item, target, counted, wish, order);
  Log(L" - Done processing this file");
}

void FilePhase::LogKept(VersionOrder order) {
  Log(order == VersionOrder::Equal ? L" - The file versions are the same so don't copy"
                                   : L" - The source is older than the already existing file - don't copy");
}

// An equal or older version stays; it may still need registering, and it
// gains this program as a user. `counted` empty: no counter is kept.
void FilePhase::KeepExistingComponent(Item& item, const std::wstring& target, const std::wstring& counted,
                                      bool wish, VersionOrder order) {
  LogKept(order);
  if (wish && state_.ALWAYSREGISTER) {
    Log(L" - Attempt to register existing file just in case it is not currently registered");
    RegisterComponent(item, target);
  }
  if (!counted.empty()) CountComponent(item, counted, wish, true);
}

// A newer version replaces the existing file after its backup. When the new
// file does not register although the old one was registered, the old one is
// put back.
void FilePhase::ReplaceComponent(Item& item, const std::wstring& source, const std::wstring& target,
                                  const std::wstring& counted, bool wish, const std::wstring& copyLine) {
  Log(L" - The source version is greater than the one already existing");
  bool wasRegistered = false;
  if (wish) {
    Log(item.register64 ? L" - Unregister existing file (64-bit)" : L" - Unregister existing file (32-bit)");
    // Whether the existing file unregistered decides, after the replacement, whether it must come
    // back.
    wasRegistered = Components().Unregister(target, item.register64);
  } else {
    Log(L" - Skipping Unregister of existing file since Registration Mode is not enabled");
  }
  Log(L" - Get existing file attributes");
  Log(L" - Set existing file attribute to normal");
  // Components always use the SystemFileBackups kind, even outside the system folders, so that
  // RestoreSystemFile can put them back.
  const Replaced replaced = ReplaceWithBackup(item, source, target, true, L" - Delete the existing file", copyLine);
  // existedBefore is true: the file was there before this install.
  if (!counted.empty()) CountComponent(item, counted, wish, true);
  if (!wish) return Log(kSkipRegistration);
  // The old file is restored only when the new one fails to register and the old one was
  // registered.
  if (!RegisterComponent(item, target) && wasRegistered)
    RestoreRegisteredOriginal(item, target, replaced.backup, replaced.attributes);
}

void FilePhase::RestoreRegisteredOriginal(Item& item, const std::wstring& target, const std::wstring& backup,
                                          uint32_t attributes) {
  const bool systemFile = item.systemFile;
  Log(L" - Registration failed but the original file WAS originally registered - there is a problem so we'll try "
      L"to restore the original file from the backup");
  Log(L" - Set the target file attribute to normal");
  // The new file is removed first; parts_.backups exists here because ReplaceWithBackup refused to
  // run without it.
  files_.SetAttributes(target, 0);
  Log(L" - Delete the target file");
  files_.DeleteFileLong(target, true);
  // On success RestoreSystemFile drops the backup and its index line; on failure both stay and the
  // item fails with a path error.
  if (!parts_.backups->RestoreSystemFile(target, backup)) {
    Log(L" - The original file could not be restored; its backup stays at: " + backup);
    throw ItemError(kErrPathFileAccess, L"The original file " + target + L" could not be restored from " + backup);
  }
  Log(L" - Set the file attributes back to the original attributes");
  files_.SetAttributes(target, attributes);
  Log(L" - Try to register the restored file");
  if (Components().Register(target, item.register64)) return;
  Log(L" - Registration failed again - this means that the file which was originally registered on the system is "
      L"no longer registered...this isn't good");
  Log(systemFile ? L" - Original file may be corrupt. Display message to user and then continue installation"
                 : L" - Original file may be corrupt. Display message to user (if non-silent mode) and then continue "
                   L"installation");
  // Only a run with the normal UI shows this notice; other modes have only the log.
  if (state_.uiMode == UiMode::Normal)
    notices_.ShowNotice(std::wstring(L"ERROR: A serious problem occurred!  The ") +
                                (systemFile ? L"SYSTEM file: " : L"file: ") + target +
                                L" may be corrupted! Installation will now continue!");
}

// The counter of `counted` raised; only a counted component is recorded for the uninstaller.
void FilePhase::CountComponent(Item& item, const std::wstring& counted, bool wish, bool existedBefore) {
  Log(L" - Creating/Modifying DLL reference counter");
  // A failed counter is only logged, and then the component is left out of the installed-file
  // list.
  if (Components().UpdateSharedDllCount(counted, item.register64, 0, existedBefore) != kSharedCountWritten)
    return Log(L" - Failure in creating/modifying DLL reference counter");
  Log(L" - Success in creating/modifying DLL reference counter");
  result_.InstalledFileList.push_back(counted + Bitness(item.register64) + WishText(wish));
}

bool FilePhase::RegisterComponent(Item& item, const std::wstring& path) {
  Log(item.register64 ? L" - Register the file (64-bit)" : L" - Register the file (32-bit)");
  const bool registered = Components().Register(path, item.register64);
  Log(registered ? L" - File registration succeeded"
                 : L" - File registration failed (the file may not be self-registration capable in which case this "
                   L"is OK)");
  return registered;
}

// Both version resources, logged and compared; false (logged) when one is missing.
bool FilePhase::ReadVersions(const std::wstring& source, const std::wstring& target, bool systemFile,
                             VersionOrder& order) {
  // With INSTDIAG containing "SYSFILE", a system file is always treated as newer, even when its
  // version resources are missing.
  const bool diagnose = systemFile && ContainsNoCase(state_.INSTDIAG, L"SYSFILE");
  Log(L" - Getting source file version info");
  const bool haveSource = files_.ReadVersionResource(source);
  // Read whether or not the resource was found, but logged only when it was.
  const std::wstring sourceVersion = VersionText(files_.LastVersion().file);
  if (haveSource) Log(L" - Source version: " + sourceVersion);
  Log(L" - Getting file version info on already existing file");
  const bool haveTarget = files_.ReadVersionResource(target);
  const std::wstring targetVersion = VersionText(files_.LastVersion().file);
  if (haveTarget) Log(L" - Target version: " + targetVersion);
  if (diagnose) {
    order = VersionOrder::Newer;
    return true;
  }
  if (!haveSource || !haveTarget) {
    if (systemFile)
      Log(!haveSource ? L" - Cannot get version info for the source file...file NOT copied!!!"
                      : L" - Cannot get version info for the target file...file NOT copied!!!");
    else
      Log(!haveSource ? L" Error: Could not get source file version info" : L" Error: Could not get target file version info");
    return false;
  }
  // The compared forms of the two versions are logged alongside the order.
  VersionComparison comparison = CompareVersions(sourceVersion, targetVersion);
  Log(L" - Source version compare: " + comparison.sourceNumber);
  Log(L" - Target version compare: " + comparison.targetNumber);
  order = comparison.order;
  return true;
}

// ---- replacing and copying ----

// The existing file is deleted only once its backup exists with the same
// size; when the new file cannot be written the original is put back at once.
FilePhase::Replaced FilePhase::ReplaceWithBackup(Item& item, const std::wstring& source, const std::wstring& target,
                                                 bool systemBackup, const std::wstring& deleteLine,
                                                 const std::wstring& copyLine) {
  // Kept so that the attributes can be restored when the delete fails or when the original is
  // copied back.
  const uint32_t original = files_.GetAttr(target);
  Log(L" - Original file attributes: " + std::to_wstring(original));
  if (!parts_.backups)
    throw ItemError(kErrOperation, L"No backup of " + target + L" can be made, so it is not replaced.");
  // Set before the backup, so that a file whose backup read fails because it is in use is still
  // handed to InUseFiles.
  item.currentSource = source;
  item.currentTarget = target;
  std::wstring backup;
  try {
    backup = systemBackup ? parts_.backups->BackupSystemFile(target, item.register64)
                          : parts_.backups->BackupOverwrittenFile(target);
  } catch (const NumberedError&) {
    item.failureSystemError = files_.LastSystemError();
    throw;
  }
  // A second check of the copy's size, made before the only step that removes the original.
  if (!files_.FileExists(backup) || files_.FileSize(backup) != files_.FileSize(target))
    throw ItemError(kErrOperation, L"The backup of " + target + L" could not be made, so it is not replaced.");
  // Read-only is cleared so that the delete is not refused on that account.
  files_.SetAttributes(target, 0);
  Log(deleteLine);
  try {
    // A delete refused because the file is in use leaves error 32 or 33 in failureSystemError,
    // which sends the file to the restart.
    if (!files_.UniRemoveFile(target)) throw ItemError(kErrPermissionDenied, L"The file " + target + L" could not be deleted.");
  } catch (const NumberedError&) {
    item.failureSystemError = files_.LastSystemError();
    files_.SetAttributes(target, original);
    throw;
  }
  Log(copyLine);
  try {
    CopyChecked(item, source, target);
  } catch (const NumberedError&) {
    Log(L" - The new file was not written, so the original file is put back from its backup: " + backup);
    // The attributes are set back only when the copy back worked; the backup and its index line
    // stay either way.
    if (files_.CopyFileLong(backup, target, false)) files_.SetAttributes(target, original);
    throw;
  }
  // Only replacements backed up as system files take the old file's attributes, and only when the
  // item sets attributes.
  if (item.record.Attributes >= 0 && systemBackup) {
    Log(L" - Set the file attributes of the target to match the file that already existed");
    files_.SetAttributes(target, original);
  }
  return {backup, original};
}

// One verified copy to a name that must be free (every caller has found it
// free or removed the old file) with the phase's move threshold; it never
// writes over a file. A copy that did not happen is the item's error, never a
// file counted as installed.
void FilePhase::CopyChecked(Item& item, const std::wstring& source, const std::wstring& target) {
  item.currentSource = source;
  item.currentTarget = target;
  // verify starts true; BestFileCopy may change it, since it is passed by reference.
  bool verify = true, copied = false;
  std::optional<NumberedError> raised;
  try {
    copied = files_.BestFileCopy(source, target, verify, state_.CdFlag, item.record.Attributes, moveThreshold_, true);
  } catch (const NumberedError& error) {
    // The system error of the failing write is kept, so HandleItemError can recognise an in-use
    // file.
    item.failureSystemError = files_.LastSystemError();
    raised = error;
  }
  if (copied) return;
  // BestFileCopy returned false without raising; the last system error explains why.
  if (item.failureSystemError == kNoSystemError) item.failureSystemError = files_.LastSystemError();
  Log(L" - Warning: File was not copied successfully.");
  // A partly written new file is not left behind untracked; a file that was
  // there already is not ours.
  if (!platform::IsAlreadyExists(item.failureSystemError)) files_.DeleteFileLong(target, true);
  // The file layer's own error is preferred to the generic one, so its number and text reach the
  // log.
  if (raised) throw *raised;
  throw ItemError(kErrPathFileAccess, L"The file " + target + L" was not copied.");
}

// ---- system files ----

// Resolves the system folder markers and switches the redirection for the
// folder they name; false when the file has no place on this Windows.
bool FilePhase::PrepareSystemTarget(Item& item) {
  const bool windows64 = services_.os.Is64BitWindows();
  // Every switch sets redirectionToggled_, so RestoreRedirection puts the phase's state back for
  // the next item or at the end of the phase.
  auto toggle = [&](bool turnOn) {
    const std::wstring state = turnOn ? L"on" : L"off";
    Log(L" - Turning " + state + L" 64-bit filesystem redirection");
    if (!(turnOn ? services_.redirection.Revert() : services_.redirection.Disable())) {
      const std::wstring verb = turnOn ? L"enabled" : L"disabled";
      Log(L" - ERROR: 64-bit redirection could not be " + verb +
          L".  Install MUST be cancelled as the installation otherwise will not be correct!");
      throw ItemError(kErrRedirection, L"64-bit redirection could not be " + verb + L".");
    }
    Log(L" - 64-bit filesystem redirection turned " + state + L" successfully");
    redirectionToggled_ = true;
  };
  if (ContainsNoCase(item.target, kSystem32Marker)) {
    Log(L" - This system file needs to go in 32-bit system folder");
    item.SetTarget(ReplaceMarker(item.target, kSystem32Marker, state_.SystemFolder));
    item.register64 = false;
    // On 64-bit Windows a 64-bit install runs with redirection off. Turning it on makes a System32
    // path land in the 32-bit system folder.
    if (windows64 && state_.INSTALLAS64BIT) toggle(true);
  } else if (ContainsNoCase(item.target, kSystem64Marker)) {
    Log(L" - This system file needs to go in 64-bit system folder");
    // 32-bit Windows has no 64-bit system folder: the item ends without error and nothing is
    // written.
    if (!windows64) {
      Log(L" - This OS is only 32-bit and thus this file cannot go to the 64-bit system folder as it doesn't exist!");
      return false;
    }
    item.SetTarget(ReplaceMarker(item.target, kSystem64Marker, state_.SystemFolder));
    item.register64 = true;
    // A 32-bit install keeps redirection on, so it must be turned off to reach the real 64-bit
    // folder.
    if (!state_.INSTALLAS64BIT) toggle(false);
  }
  return true;
}

// The path a system file physically has: a 32-bit process on 64-bit Windows
// with the redirection on writes System32 into the 32-bit system folder.
std::wstring FilePhase::PhysicalSystemPath(const std::wstring& path) {
  // Example: with redirection on, SystemFolder "C:\Windows\System32" and SystemFolder32
  // "C:\Windows\SysWOW64", "C:\Windows\System32\x.dll" gives "C:\Windows\SysWOW64\x.dll".
  if (!services_.os.Is64BitWindows() || services_.redirection.IsDisabled() || state_.SystemFolder32.empty() ||
      !IsInFolder(path, state_.SystemFolder))
    return path;
  return state_.SystemFolder32 + path.substr(state_.SystemFolder.size());
}

// Files of the system folders: copied when missing, replaced (after a backup)
// only by a newer version. Components there are always counted, under the
// path where the file physically lies.
void FilePhase::InstallSystemFile(Item& item) {
  Log(L" - File is a system file");
  item.systemFile = true;
  // System components are registered unless RegisterMode is 1; the in-program-folder rule does not
  // apply here.
  const bool wish = item.record.RegisterMode != 1;
  if (!PrepareSystemTarget(item)) return;
  const bool component = IsComponentPath(item.target);
  if (component) Components();
  const std::wstring& source = item.record.SourcePath;
  // Taken after PrepareSystemTarget has switched the redirection, so the physical path matches
  // where the file is written.
  const std::wstring counted = component ? PhysicalSystemPath(item.target) : std::wstring();
  if (!files_.FileExistsByAttributes(item.target)) {
    Log(L" - File does not already exist in system folder");
    CopyChecked(item, source, item.target);
    if (!component) return;
    // A missing system component is always counted, with existedBefore false.
    CountComponent(item, counted, wish, false);
    if (wish) RegisterComponent(item, item.target);
    return;
  }
  Log(L" - The system file already exists");
  VersionOrder order;
  // A missing version resource leaves the existing system file as it is and ends the item.
  if (!ReadVersions(source, item.target, true, order)) return;
  if (component && ReplacesComponent(order))
    return ReplaceComponent(item, source, item.target, counted, wish, L" - Copy the source file to target");
  if (component) return KeepExistingComponent(item, item.target, counted, wish, order);
  if (!ReplacesComponent(order)) return LogKept(order);
  Log(L" - The source version is greater than the one already existing");
  Log(L" - Get existing file attributes");
  Log(L" - Set existing file attribute to normal");
  // A newer non-component system file is replaced after a SystemFileBackups copy; nothing is
  // registered or counted.
  ReplaceWithBackup(item, source, item.target, true, L" - Delete the existing file", L" - Copy the source file to target");
}

// ---- wildcard items ----

void FilePhase::InstallWildcard(Item& item) {
  const bool recursive = IsRecursiveSource(item.record.SourcePath);
  const std::wstring pattern = SourceNamePattern(item.record.SourcePath);
  Log(recursive ? L" - Multiple files detected to be copied RECURSIVELY"
                : L" - Multiple files detected to be copied (non-recursive)");
  // Kept apart because the record's TargetPath is rewritten at the end.
  const std::wstring targetRoot = item.targetFolder;
  std::vector<std::wstring> folders = WildcardFolders(item.sourceFolder, recursive);
  if (folders.empty()) return Log(L" - No folders found - skipping");
  Log(L" - Go through each file and copy one by one");
  for (const std::wstring& folder : folders) {
    // The comma operator takes one spare point and advances by it, once for each folder, until the
    // spare points run out.
    if (sparePoints_ > 0) --sparePoints_, Advance();
    // Example: source folder "D:\src", folder "D:\src\sub" and root "C:\Prog" give "C:\Prog\sub".
    const std::wstring targetFolder = targetRoot + folder.substr(item.sourceFolder.size());
    if (!files_.FolderExists(targetFolder)) CreateLikeSource(targetFolder, folder);
    // The listing is not recursive here, because WildcardFolders already lists every folder to
    // visit.
    files_.ListFiles(folder, pattern, kListFiles, false, false, false, false, INT_MAX, INT_MAX);
    std::vector<std::wstring> names = files_.ListA();
    // The names are copied out before the listing is cleared, so the next folder's listing starts
    // empty.
    files_.ClearListings();
    for (const std::wstring& source : names) {
      InstallWildcardFile(item, source, targetFolder + source.substr(folder.size()));
      // A file found in the program folder ends the item at once, and the phase loop stops after
      // it.
      if (result_.ChooseOtherFolder) return;
    }
  }
  // The record ends up naming the root and the pattern, for example "C:\Prog\*.txt".
  item.record.TargetPath = targetRoot + L"\\" + pattern;
}

std::vector<std::wstring> FilePhase::WildcardFolders(const std::wstring& sourceFolder, bool recursive) {
  // Non-recursive: just the source folder itself, or nothing when the folder is missing.
  if (!recursive) return files_.FolderExists(sourceFolder) ? std::vector<std::wstring>{sourceFolder}
                                                           : std::vector<std::wstring>{};
  Log(L" - Looking for subfolders for recursive copy");
  files_.ListFiles(sourceFolder, L"*.*", kListFolders, true, false, false, files_.FolderExists(sourceFolder), INT_MAX,
                   INT_MAX);
  std::vector<std::wstring> folders = files_.ListB();
  files_.ClearListings();
  // Only a message; every folder found is still returned and processed.
  if (folders.size() > kFolderLimit) {
    notices_.ShowMessageBox(L"CRITICAL ERROR: More than 30,000 subfolders were found in " + sourceFolder +
                                        L". This is more than Tovak Setup can handle.",
                                    L"Error");
  }
  Log(L" - End looking for subfolders for recursive copy");
  return folders;
}

void FilePhase::InstallWildcardFile(Item& item, const std::wstring& source, const std::wstring& target) {
  // The running Setup log is never copied, either from or to its own path.
  if (EqualsNoCase(target, state_.LogPath) || EqualsNoCase(source, state_.LogPath)) return;
  if (IsComponentPath(target)) return InstallComponent(item, source, target, true);
  const bool exists = files_.FileExistsByAttributes(target);
  // A non-patch run that meets an existing file in the program folder stops with ChooseOtherFolder
  // instead of overwriting it.
  if (exists && !IsPatchInstall()) {
    if (IsInFolder(target, state_.InstallFolder)) {
      Log(L" - File: " + target + L" already exists in program folder - we're going to abort and bring up message.");
      result_.ChooseOtherFolder = true;
      return;
    }
    // Only OverwriteMode 1 allows overwriting an existing file outside the program folder.
    if (item.record.OverwriteMode != 1) {
      Log(L" - File: " + target + L" already exists in the folder (not in or under the program folder.) Overwrite "
          L"mode is not enabled, so this file will not be overwritten. This may possibly lead to unpredictable "
          L"results for the user.");
      return;
    }
    Log(L" - File: " + target + L" already exists in the folder (not in or under the program folder.) Since "
        L"overwrite mode is enabled, we will overwrite the existing file.");
    ++result_.OverwriteCount;
    ReplaceWithBackup(item, source, target, false, L" - Remove original file", L" - Copy file: " + source + L" to " + target);
  } else if (exists) {
    Log(L" - This is a patch install and file already exists - we're gonna overwrite it.");
    ++result_.OverwriteCount;
    const Replaced replaced =
        ReplaceWithBackup(item, source, target, false, L" - Remove original file", L" - Patch Copy file: " + source);
    if (item.record.Attributes >= 0) CopyPatchAttributes(target, replaced.attributes);
  } else {
    Log((IsPatchInstall() ? L" - Patch Copy file: " : L" - Copy file: ") + source + L" to " + target);
    CopyChecked(item, source, target);
    // A font is listed before it is installed, and the return skips the second entry at the end of
    // the function.
    if (item.font) {
      result_.InstalledFileList.push_back(target);
      return InstallFont(target, true);
    }
  }
  result_.InstalledFileList.push_back(target);
}

// ---- folders ----

void FilePhase::CreateLikeSource(const std::wstring& folder, const std::wstring& sourceFolder) {
  uint32_t attributes = 0;
  bool copyAttributes = !state_.CdFlag;
  try {
    // The directory bit is stripped because the attributes are applied to a folder being created.
    // An unreadable source folder, or a CdFlag run, copies no attributes.
    attributes = files_.GetAttr(sourceFolder) & ~platform::kAttrDirectory;
  } catch (const NumberedError&) {
    copyAttributes = false;
  }
  CreateTargetFolder(folder, attributes, copyAttributes);
}

void FilePhase::CreateTargetFolder(const std::wstring& path, uint32_t attributes, bool copyAttributes) {
  // Every level the call made is recorded, even when the whole path failed, so that partly made
  // folders stay known.
  const bool created = files_.CreateFolderPath(path, copyAttributes, attributes, false);
  for (const std::wstring& level : files_.CreatedFolders()) {
    // Checked before each level is recorded; reaching the limit raises and ends the item.
    if (result_.CreatedFolderList.size() >= kFolderLimit)
      throw NumberedError(kErrOperation, L"CreateFolder function",
                          L"Error: Too many folders encountered. Tovak Setup can only handle creating up to 30,000 "
                          L"folders.");
    result_.CreatedFolderList.push_back(level);
  }
  // Raised only after the levels that were made are recorded.
  if (!created) throw ItemError(kErrTargetFolder, L"The folder " + path + L" could not be created.");
}

}  // namespace tovak
