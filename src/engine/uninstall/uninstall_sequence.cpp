#include "engine/uninstall/uninstall_sequence.h"

#include <climits>

#include "core/miscellaneous_section.h"
#include "core/paths.h"
#include "core/text_case.h"
#include "core/text_codec.h"
#include "core/text_helpers.h"
#include "core/uninstaller_text.h"
#include "engine/install/in_use_files.h"
#include "engine/run_folder.h"
#include "engine/uninstall/uninstall_backups.h"
#include "engine/uninstall/uninstall_process_closing.h"
#include "engine/uninstall/uninstall_remaining_files.h"
#include "engine/uninstall/uninstall_removal.h"
#include "engine/uninstall/uninstaller_startup.h"
#include "engine/uninstall/uninstaller_trust.h"
#include "services/file_swap.h"
#include "services/restart_operations.h"

namespace tovak {

const wchar_t kBackupsKeptFileName[] = L"TovakBackupsKept.txt";
const wchar_t kBackupsKeptText[] =
    L"Some files that the installation had replaced could not be put back. Their original copies are kept in:";

namespace {

constexpr int kCsidlLocalAppData = 0x1C, kCsidlCommonFiles = 0x2B;
constexpr wchar_t kPlatformFolder[] = L"\\Tovak Setup Installer Platform";
constexpr wchar_t kInUseSubfolder[] = L"\\InUseProcessing";

// A line "name /*\ version" of the patch and update-module records.
bool NamesProgram(const std::wstring& line, const std::wstring& name, const std::wstring& version) {
  const std::size_t mark = line.find(L"/*\\");
  if (mark == std::wstring::npos) return false;
  return EqualsNoCase(TrimBlanks(line.substr(0, mark)), TrimBlanks(name)) &&
         EqualsNoCase(TrimBlanks(line.substr(mark + 3)), TrimBlanks(version));
}

}  // namespace

UninstallSequence::UninstallSequence(platform::Machine& machine, Services& services, UninstallerParts& parts)
    : machine_(machine), services_(services), parts_(parts), components_(componentState_, machine, services) {}

UninstallSequence::~UninstallSequence() {
  if (services_.redirection.IsDisabled()) services_.redirection.Revert();
}

// ---- loading ----

DefinitionLoad UninstallSequence::Load(const std::wstring& definitionPath, UninstallDefinitionFacts& facts) {
  definitionPath_ = definitionPath;
  UnicodeFile& files = services_.files;
  std::wstring text;
  try {
    if (!files.FileExists(definitionPath)) return DefinitionLoad::SectionsMissing;
    files.SetAttributes(definitionPath, 0);
    bool bom = false;
    codePage_ = kCpDefault;
    text = files.GetContents(definitionPath, codePage_, kCpDefault, bom);
  } catch (const NumberedError&) {
    return DefinitionLoad::SectionsMissing;
  }
  read_ = ReadUninstallDefinition(SplitTextLines(text));
  if (read_.result == UninstallDefinitionLoad::MissingProgramInfo) return DefinitionLoad::SectionsMissing;
  if (read_.result == UninstallDefinitionLoad::NoFileEntry) return DefinitionLoad::InformationMissing;
  const UninstallDefinition& d = read_.definition;
  fileEntries_ = ReadUninstallFileEntries(read_.FileEntries);
  miscItems_ = ReadUninstallMiscItems(read_.MiscItemLines);
  registryItems_ = ReadUninstallRegistry(d.RegistryLines);
  programs_ = ReadUninstallPrograms(d.RunPrograms);
  completionAddress_ = TrimBlanks(UrlForThisInstall(d.OPENURLUNINSTALL, ClockSeededFraction()));

  facts = UninstallDefinitionFacts();
  facts.NAME = d.NAME;
  facts.VERSION = d.VERSION.empty() ? std::wstring() : L" " + d.VERSION;
  facts.ADMINREQ = d.ADMINREQ;
  facts.ADMREQTHREAD = d.ADMREQTHREAD;
  facts.USEDINSTALLMODE = static_cast<int>(d.USEDINSTALLMODE);
  facts.Mode64Bit = static_cast<int>(d.Mode64Bit);
  facts.LANGUAGE = static_cast<int>(d.LANGUAGE);
  facts.UNINSTDIAG = d.UNINSTDIAG;
  facts.LOGGEDON_USER_ACCOUNT = d.LOGGEDON_USER_ACCOUNT;
  for (const UninstallAclLine& line : miscItems_.aclLines)
    if (line.impersonate) facts.ImpersonatingAclLine = true;
  facts.ADDEDAUTORUNUNINSTALLTO = d.ADDEDAUTORUNUNINSTALLTO;
  return DefinitionLoad::Loaded;
}

// ---- the run ----

bool UninstallSequence::Run(UninstallerState& state) {
  const std::size_t slash = state.switches.UninstallSettingsFile.rfind(L'\\');
  if (slash == std::wstring::npos) return true;
  try {
    PrepareRunState(state);
    run_.ProgramFolder = state.switches.UninstallSettingsFile.substr(0, slash);
    FindVirtualStoreMirror();
    if (!state.switches.AutoUninstallMode) {
      parts_.windows.ProcessMessages();
      machine_.system.Sleep(2000);
    }
    // Only a 32-bit process on 64-bit Windows has redirection to switch off;
    // an unattended run says nothing and goes on.
    if ((run_.Bits64Mode == 1 || run_.Bits64Mode == 2) && services_.os.IsWow64()) {
      if (!services_.redirection.Disable() && !state.switches.AutoUninstallMode)
        parts_.windows.ShowNotice(parts_.windows.Text(state.LanguageBase, 8),
                              L"64-Bit file redirection could not be disabled. The program will continue to "
                              L"uninstall, but it may not uninstall correctly!");
    }
    RunItems(state);
  } catch (const NumberedError&) {
    for (const std::wstring& folder : run_.LockedFolders) ScheduleAtRestart(run_, machine_, services_, folder);
    state.RestartState = std::max(state.RestartState, run_.RestartState);
    return true;
  }
  RestoreBackups(state);
  RemoveHelperFolders(state);
  RemoveUpdateModuleFiles();
  const bool patchRecords = UpdatePatchRecords();
  if (!patchRecords) RemoveLeftovers(state);
  if (run_.MirrorEntryDeleted && !run_.VirtualStoreFolder.empty())
    DeletePath(run_, machine_, services_, run_.VirtualStoreFolder);
  RemoveFromMainProgram();
  End(state);
  return false;
}

void UninstallSequence::PrepareRunState(UninstallerState& state) {
  const UninstallDefinition& d = read_.definition;
  const UninstallerFolders& f = state.folders;
  run_ = UninstallRunState();
  run_.WindowsFolder = f.Windows;
  run_.SystemFolder = f.System;
  run_.SystemFolder32 = f.System32;
  run_.FontsFolder = f.Fonts;
  run_.CommonAppDataFolder = f.CommonAppData;
  run_.ProgramFilesFolder = StripTrailingBackslash(machine_.system.SpecialFolder(0x26));
  run_.ProgramFilesFolder64 = f.ProgramFiles;
  run_.CommonFilesFolder = StripTrailingBackslash(machine_.system.SpecialFolder(kCsidlCommonFiles));
  if (!run_.ProgramFilesFolder64.empty() && !EqualsNoCase(run_.ProgramFilesFolder64, run_.ProgramFilesFolder))
    run_.CommonFilesFolder64 = run_.ProgramFilesFolder64 + L"\\Common Files";
  FindProfileFolders(run_, machine_);
  run_.Bits64Mode = static_cast<int>(d.Mode64Bit);
  run_.NoRegistryProcess = state.switches.NOREGISTRYPROCESS;
  run_.KeepList = d.KeepList;
  componentState_.SystemFolder = f.System;
  actingUser_ = state.ActingAsDesktopUser ? &DesktopUserOf(services_) : nullptr;
}

// From Windows Vista on, what a program wrote without the right to do so
// below the folders Windows virtualises went to the user's VirtualStore.
void UninstallSequence::FindVirtualStoreMirror() {
  run_.VirtualStoreFolder.clear();
  if (services_.os.Version().major < 6 || read_.definition.NOVIRTUALSTOREPROCESS) return;
  run_.VirtualStoreFolder =
      VirtualStoreMirror(run_, machine_, services_, machine_.system.SpecialFolder(kCsidlLocalAppData));
}

void UninstallSequence::RunItems(UninstallerState& state) {
  RunUninstallPrograms(run_, services_, actingUser_, programs_, state.OwnPath);
  CloseProcessesForUninstall(state);
  RunUninstallTaskItems(run_, services_, miscItems_.tasks);
  RunUninstallAclLines(run_, services_, miscItems_.aclLines);
  UndoPrivilegeChanges(run_, services_, miscItems_.privilegeChanges);
  RunUninstallRegistry(run_, machine_, services_, actingUser_, registryItems_);
  SetAsideInstalledUninstaller(state);
  // The definition file goes only once no backup needs it (RestoreBackups).
  RemoveUninstallFiles(run_, machine_, services_, components_, fileEntries_, std::wstring());
}

// In auto mode the installed uninstaller waits for this copy to learn how the
// uninstall ends, so it cannot be deleted while the files go. It is moved
// into this copy's own folder, which goes at the next restart, so that the
// program folder can go now.
void UninstallSequence::SetAsideInstalledUninstaller(UninstallerState& state) {
  const std::wstring& installed = read_.definition.UninstallerFullPath;
  if (installed.empty() || !state.switches.TempCopy || state.OwnFolder.empty()) return;
  if (!IsInside(installed, run_.ProgramFolder) || IsInsideOrEqual(state.OwnFolder, run_.ProgramFolder)) return;
  if (DeletePath(run_, machine_, services_, installed).result != DeleteResult::InUse) return;
  const std::wstring aside = state.OwnFolder + L"\\" + SplitFolderAndName(installed).name + L".installed";
  try {
    if (!services_.files.NameU(installed, aside, false)) return;
  } catch (const NumberedError&) {
    return;  // it waits for the restart in its place, as any file in use
  }
  RegisterRestartDelete(machine_, services_, services_.os.Version().platformId, aside);
}

// Programs that hold the files to remove are closed before the files go.
void UninstallSequence::CloseProcessesForUninstall(UninstallerState& state) {
  const UninstallDefinition& d = read_.definition;
  tovak::CloseProcessesForUninstall(state, run_, machine_, services_, parts_.windows, components_, fileEntries_,
                                    d.PROCESSCLOSEMODE, d.UninstallerFullPath);
}

// An elevated run puts back only what nobody but Administrators and SYSTEM
// can have changed (the same test as for the definition file).
void UninstallSequence::RestoreBackups(UninstallerState& state) {
  const UninstallDefinition& d = read_.definition;
  const BackupTrust trust =
      TrustChecksApply(state, machine_, services_) ? BackupTrust::ProtectedOnly : BackupTrust::Any;
  keptBackups_.clear();
  const std::wstring overwrites = RestoreOverwriteBackups(run_, machine_, services_, components_,
                                                           static_cast<int>(d.OVFOLDERNUM), trust);
  if (!overwrites.empty()) keptBackups_.push_back(overwrites);
  SystemBackupOptions options;
  options.folderNumber = static_cast<int>(d.SFBFOLDERNUM);
  options.countAsOneFile = ContainsNoCase(d.UNINSTDIAG, L"SYS");
  options.chooseRestore = [&] {
    if (state.switches.AutoUninstallMode) return !state.switches.NOSYSRESTMODE;
    return parts_.windows.AskRestoreSystemFiles(state.LanguageBase);
  };
  options.trust = trust;
  const SystemBackupResult system = ProcessSystemFileBackups(run_, machine_, services_, components_, options);
  if (!system.keptFolder.empty()) keptBackups_.push_back(system.keptFolder);
  if (!system.atRestart.empty()) ListForRegistrationAtLogon(state, system.atRestart);
  if (keptBackups_.empty()) {
    DeletePath(run_, machine_, services_, definitionPath_);
    return;
  }
  KeepBackups(state);
}

// Copies that could not be put back stay with their index, and the
// definition file that names their folders stays beside them: nothing of
// them is offered or removed with the remaining files. The user learns where
// they are.
// In auto mode nobody reads a notice: the text goes into a file beside them,
// which stays with them.
void UninstallSequence::KeepBackups(UninstallerState& state) {
  std::vector<std::wstring> lines = {kBackupsKeptText};
  lines.insert(lines.end(), keptBackups_.begin(), keptBackups_.end());
  std::wstring text;
  for (const std::wstring& line : lines) text += (text.empty() ? L"" : L"\r\n") + line;
  keptBackups_.push_back(definitionPath_);
  services_.log.Line(L" - " + text);
  if (!state.switches.AutoUninstallMode) {
    parts_.windows.ShowNotice(parts_.windows.Text(state.LanguageBase, 8), text);
  } else {
    const std::wstring note = run_.ProgramFolder + L"\\" + kBackupsKeptFileName;
    try {
      LinesWriter(services_.files, lines, codePage_)(note);
      keptBackups_.push_back(note);
    } catch (const NumberedError& e) {
      services_.log.Line(L" - " + note + L": " + std::to_wstring(e.number()) + L" " + e.description());
    }
  }
  run_.KeepList.insert(run_.KeepList.end(), keptBackups_.begin(), keptBackups_.end());
}

// System files put back at the restart are registered at the next logon by
// a copy of this uninstaller in the in-use processing folder.
void UninstallSequence::ListForRegistrationAtLogon(UninstallerState& state,
                                                   const std::vector<RestartRegistration>& files) {
  InstallerState helper;
  helper.CommonAppDataFolder = state.folders.CommonAppData;
  helper.TempFolder = state.folders.Temp;
  helper.ProgramId = state.OwnName;
  helper.InstallFolder = state.OwnFolder;
  helper.UninstallerName = state.OwnName + L".exe";
  helper.ProcessUser = DesktopUserOf(services_).CurrentUserName();
  InUseFiles inUse(helper, machine_, services_);
  for (const RestartRegistration& file : files) inUse.ListForRegistrationAtLogon(file.path, file.is64Bit);
  inUseFolder_ = inUse.State().InUseFolder;
}

// The helper folders of in-use processing: removed when nothing of another
// run is left in them; otherwise the running copy is still needed there.
void UninstallSequence::RemoveHelperFolders(UninstallerState& state) {
  for (const std::wstring& base : {state.folders.CommonAppData, state.folders.Temp}) {
    const std::wstring folder = base + kPlatformFolder;
    if (base.empty() || !services_.files.FolderExists(folder)) continue;
    services_.files.ListFiles(folder, L"*.*", kListFilesAndFolders, true, false, false, false, INT_MAX, INT_MAX);
    const std::vector<std::wstring> entries = services_.files.ListA();
    services_.files.ClearListings();
    if (entries.empty()) {
      DeletePath(run_, machine_, services_, folder);
    } else if (entries.size() == 1 && EqualsNoCase(entries[0], folder + kInUseSubfolder)) {
      DeletePath(run_, machine_, services_, entries[0]);
      DeletePath(run_, machine_, services_, folder);
    } else {
      state.KeepOwnExecutable = true;
    }
  }
}

// The update module's option files of this program, for the running user.
void UninstallSequence::RemoveUpdateModuleFiles() {
  const std::wstring local = StripTrailingBackslash(machine_.system.SpecialFolder(kCsidlLocalAppData));
  if (local.empty()) return;
  const std::wstring folder = local + kPlatformFolder;
  if (!services_.files.FolderExists(folder)) return;
  services_.files.ListFiles(folder, L"tovakiuopt*.dat", kListFiles, false, false, false, false, INT_MAX, INT_MAX);
  const std::vector<std::wstring> options = services_.files.ListA();
  services_.files.ClearListings();
  const UninstallDefinition& d = read_.definition;
  for (const std::wstring& file : options) {
    try {
      int codePage = kCpDefault;
      bool bom = false;
      const std::vector<std::wstring> lines =
          SplitTextLines(services_.files.GetContents(file, codePage, kCpDefault, bom));
      if (lines.size() >= 2 && NamesProgram(lines[1], d.NAME, d.VERSION)) DeletePath(run_, machine_, services_, file);
    } catch (const NumberedError&) {
      // an option file that cannot be read is another program's concern
    }
  }
  services_.files.ListFiles(folder, L"*.*", kListFilesAndFolders, false, false, false, false, INT_MAX, INT_MAX);
  const bool empty = services_.files.ListA().empty();
  services_.files.ClearListings();
  if (empty) DeletePath(run_, machine_, services_, folder);
}

// The record of installed patches: a patch takes its own line out; a program
// that set patch records takes out those it set. True when the remaining
// files are then left alone (a patch, or a program with patch records).
bool UninstallSequence::UpdatePatchRecords() {
  const UninstallDefinition& d = read_.definition;
  const bool isPatch = EqualsNoCase(d.TYPE, L"Patch");
  if (!isPatch && d.PATCHESINCLUDED.empty()) return false;
  const std::wstring record = run_.ProgramFolder + L"\\tovakpatch.dat";
  if (!services_.files.FileExists(record)) return true;
  const std::vector<std::wstring> included = SplitList(d.PATCHESINCLUDED);
  std::vector<std::wstring> kept;
  try {
    int codePage = kCpDefault;
    bool bom = false;
    for (const std::wstring& line : SplitTextLines(services_.files.GetContents(record, codePage, kCpDefault, bom))) {
      if (TrimBlanks(line).empty()) continue;
      const std::size_t mark = line.find(L"/*\\");
      const std::wstring name = TrimBlanks(line.substr(0, mark));
      bool drop = isPatch && NamesProgram(line, d.NAME, d.VERSION);
      for (const std::wstring& patch : included)
        if (EqualsNoCase(patch, name)) drop = true;
      if (!drop) kept.push_back(line);
    }
    if (kept.empty()) {
      DeletePath(run_, machine_, services_, record);
    } else {
      RewriteKeepingLook(record, kept, codePage_);
    }
  } catch (const NumberedError&) {
    // the record stays as it was
  }
  return true;
}

// `lines` in `codePage` take the place of `path`, which keeps its attributes
// and its protection.
void UninstallSequence::RewriteKeepingLook(const std::wstring& path, const std::vector<std::wstring>& lines,
                                           int codePage) {
  WriteBesideAndSwapIn(services_.files, machine_.files, path, LinesWriter(services_.files, lines, codePage),
                       CurrentLook(services_.files, machine_.files, path));
}

void UninstallSequence::RemoveLeftovers(UninstallerState& state) {
  const std::wstring& folder = run_.ProgramFolder;
  if (IsInsideOrEqual(folder, run_.WindowsFolder) || IsInsideOrEqual(folder, run_.SystemFolder) ||
      EqualsNoCase(folder, run_.ProgramFilesFolder) || EqualsNoCase(folder, run_.ProgramFilesFolder64))
    return;
  const UninstallDefinition& d = read_.definition;
  RemainingFilesOptions options;
  options.removeProgramFolder = d.REMPROGFOLDER;
  options.autoMode = state.switches.AutoUninstallMode;
  options.promptRemaining = state.switches.PROMPTREMAINING;
  options.autoKeepExtraFiles = d.AUTOKEEPEXTRAFILES;
  options.countAsOneEntry = ContainsNoCase(d.UNINSTDIAG, L"REM");
  options.removeProgramFolders = d.RemoveProgramFolders;
  options.inUseProcessingFolder = inUseFolder_;
  options.keptPaths = keptBackups_;
  options.askRemoveFiles = [&](const std::vector<std::wstring>& entries) {
    return parts_.windows.AskRemoveRemainingFiles(state.LanguageBase, state.facts.NAME + state.facts.VERSION, entries);
  };
  options.processMessages = [&] { parts_.windows.ProcessMessages(); };
  RemoveRemainingFiles(run_, machine_, services_, options);
}

// A patch's uninstall command leaves the main program's definition file.
void UninstallSequence::RemoveFromMainProgram() {
  const std::wstring& main = read_.definition.ADDEDAUTORUNUNINSTALLTO;
  if (main.empty() || !services_.files.FileExists(main)) return;
  try {
    int codePage = kCpDefault;
    bool bom = false;
    std::vector<std::wstring> kept;
    bool inside = false;
    const std::vector<std::wstring> lines =
        SplitTextLines(services_.files.GetContents(main, codePage, kCpDefault, bom));
    for (const std::wstring& line : lines) {
      const std::wstring upper = ToUpper(TrimBlanks(line));
      if (upper.find(L"</RUNPROGRAMS>") != std::wstring::npos) inside = false;
      if (inside && FindNoCase(line, definitionPath_) != std::wstring::npos) continue;
      if (upper.find(L"<RUNPROGRAMS>") != std::wstring::npos) inside = true;
      kept.push_back(line);
    }
    // A file that holds no line of this uninstall stays as it is, byte for byte.
    if (kept.size() == lines.size()) return;
    RewriteKeepingLook(main, kept, codePage);
  } catch (const NumberedError&) {
    // the main program keeps the line; its uninstall then finds this file gone
  }
}

void UninstallSequence::End(UninstallerState& state) {
  if (services_.redirection.IsDisabled()) services_.redirection.Revert();
  for (const std::wstring& folder : run_.LockedFolders) ScheduleAtRestart(run_, machine_, services_, folder);
  state.RestartState = std::max(state.RestartState, run_.RestartState);
  ScheduleOwnExecutableDeletion(state, machine_, services_);
  if (run_.ShellRefreshNeeded || read_.definition.UNINSTALLSHELLREFRESH == 1)
    machine_.shell.NotifyAssociationsChanged();
  const std::wstring& diag = read_.definition.UNINSTDIAG;
  if (ContainsNoCase(diag, L"REB1")) state.RestartState = 1;
  if (ContainsNoCase(diag, L"REB2")) state.RestartState = 2;
  if (!state.switches.AutoUninstallMode) {
    if (parts_.windows.ShowComplete(state.LanguageBase, state.facts.NAME + state.facts.VERSION, state.RestartState))
      services_.os.Restart();
    else
      OpenCompletionAddress(state);
    return;
  }
  const bool restart = (state.RestartState == 1 && state.switches.AUTOFORCEREBOOTONE) ||
                       (state.RestartState == 2 && (state.switches.AUTOFORCEREBOOTTWO || state.switches.AUTOFORCEREBOOTONE));
  if (restart) services_.os.Restart();
}

// The web page the package names for the end of the uninstall. Only a web
// address is opened, never a program, and by the shell of the user at the
// desktop: with that user's token where the uninstaller acts for one or runs
// elevated (a browser must never run with administrator rights), else not at
// all; only a process that is not elevated opens it itself.
void UninstallSequence::OpenCompletionAddress(const UninstallerState& state) {
  if (!IsBrowserAddress(completionAddress_)) return;
  const std::wstring quoted = L"\"" + completionAddress_ + L"\"";
  if (state.ActingAsDesktopUser || RunsElevated(machine_.system, services_.os.IsNt())) {
    DesktopUser& user = DesktopUserOf(services_);
    if (state.ActingAsDesktopUser || user.PrepareActingAs())
      user.StartProgram(state.folders.Windows + L"\\explorer.exe", quoted, state.folders.Temp, false);
    return;
  }
  LaunchRequest open;
  open.program = quoted;
  open.workingFolder = state.folders.Temp;
  open.method = LaunchMethod::ShellOpen;
  open.show = kShowNormal;
  services_.launcher.Launch(open);
}

}  // namespace tovak
