/*
 * Builds and writes what the uninstaller gets at the end of an install: the program's entry in the
 * installed-programs list and the uninstall definition file. UninstallFilePath derives the file's
 * name from UninstallFileNumber, and both the entry's UninstallString and the written file use it,
 * so ChooseUninstallFileName has to run before the other two steps. BuildUninstallDefinition
 * gathers the record from InstallerState and InstallRecords through the Fill helpers and copies
 * UninstallRegistryStatements as they stand at that moment. The DELETEKEY line that WriteEntry
 * adds therefore reaches the file only when RegisterUninstallEntry runs before
 * WriteUninstallDefinition.
 */
#include "engine/install/uninstall_records.h"

#include <cmath>

#include "core/command_line.h"
#include "core/paths.h"
#include "core/registry_value.h"
#include "core/text_case.h"
#include "core/text_helpers.h"
#include "engine/backup_index.h"
#include "engine/registry_statements.h"
#include "engine/setup/interactive_user.h"
#include "services/file_swap.h"

namespace tovak {

// The same text goes to the log, to the notice and to the return-error file of a silent install.
const wchar_t kUninstallFileError[] =
    L"Error Creating the Uninstall Information file!  This program may not be able to be uninstalled!";

namespace {

using platform::RegistryKey;
using platform::RegistryRoot;
using platform::RegistryView;

// The trailing backslash lets the entry name be appended directly; the same path is used under
// HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER.
const wchar_t kInstalledProgramsKey[] = L"SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\UNINSTALL\\";
// When every name from 0 to 999 exists, the search stops at 999 and that file is written again
// through the swap.
constexpr int kLastFileNumber = 999;

bool IsPatch(const InstallerState& s) { return s.OriginalType == ProgramType::Patch; }
// Counts as an upgrade when the working TYPE is Patch but OriginalType is not.
bool IsUpgrade(const InstallerState& s) { return s.TYPE == ProgramType::Patch && !IsPatch(s); }
bool PerMachine(const InstallerState& s) { return s.installScope == InstallScope::PerMachine; }
// The program folder without its trailing backslash, the form every comparison and path below is
// built from.
std::wstring ProgramFolder(const InstallerState& s) { return StripTrailingBackslash(s.InstallFolder); }

const wchar_t* TypeText(ProgramType type) {
  switch (type) {
    case ProgramType::ApplicationWithUpgradeSupport: return L"ApplicationWithUpgradeSupport";
    case ProgramType::UpgradeOnly: return L"UpgradeOnly";
    case ProgramType::Patch: return L"Patch";
    // Application and any type not listed above both give "Application".
    default: return L"Application";
  }
}

// An address the list of installed programs shows as a link.
bool IsWebAddress(const std::wstring& text) {
  return StartsWithNoCase(text, L"HTTP") || StartsWithNoCase(text, L"WWW");
}

// The path of an entry without its registration tags.
std::wstring EntryPath(const std::wstring& entry) { return TrimBlanks(entry.substr(0, entry.find(L'<'))); }

// A linear scan of KeepFileList for each entry, comparing trimmed paths without regard to case.
bool IsKept(const InstallerState& s, const std::wstring& entry) {
  for (const std::wstring& keep : s.KeepFileList)
    if (EqualsNoCase(TrimBlanks(keep), EntryPath(entry))) return true;
  return false;
}

// Leaves out what the package keeps, with the warning in the log.
void AddFileEntry(const InstallerState& s, const std::wstring& entry, std::vector<std::wstring>& out,
                  RunLog& log) {
  if (IsKept(s, entry)) {
    log.Line(L" - WARNING: The following file was specified by the creator of this installer to NOT be uninstalled "
          L"and will not be added to be uninstalled: " + EntryPath(entry));
    return;
  }
  out.push_back(entry);
}

// True when Setup created the program folder itself as one of the levels; only then, or for an
// upgrade into the old folder, may the uninstaller remove it.
bool CreatedProgramFolder(const InstallerState& s) {
  for (const std::wstring& level : s.InstallFolderCreatedLevels)
    if (EqualsNoCase(StripTrailingBackslash(level), ProgramFolder(s))) return true;
  return false;
}

bool IntoOldFolder(const InstallerState& s) {
  return IsUpgrade(s) && !s.OldVersionFolder.empty() &&
         EqualsNoCase(StripTrailingBackslash(s.OldVersionFolder), ProgramFolder(s));
}

void FillProgramInfo(const InstallerState& s, bool is64BitWindows, UninstallDefinition& d) {
  d.NAME = s.NAME;
  d.VERSION = TrimBlanks(s.VERSION);
  d.TYPE = TypeText(s.OriginalType);
  d.MANUALUNINSTALLSUPPORT = s.UNINSTALLSUPPORT == 1;
  d.REMPROGFOLDER = CreatedProgramFolder(s) || IntoOldFolder(s);
  d.OLDREMOVEDSAMEFOLDER = IntoOldFolder(s);
  // An administrator's install treated as a standard user's into the folder
  // the administrator decision gave still needs an administrator to remove it.
  d.ADMINREQ = PerMachine(s) || (s.AdminTreatedAsNonAdmin && !s.DefaultInstallFolder.empty() &&
                                 EqualsNoCase(StripTrailingBackslash(s.DefaultInstallFolder), ProgramFolder(s)));
  d.USEDINSTALLMODE = s.UsedInstallMode;
  d.INSTALLED_UNDER_USER = s.ProcessUser;
  d.LOGGEDON_USER_ACCOUNT = s.LoggedOnUser;
  // Set only for a 64-bit install on 64-bit Windows: 1 when the registry was processed in the
  // 64-bit view, 2 otherwise; in every other case it keeps its default.
  if (s.INSTALLAS64BIT && is64BitWindows) d.Mode64Bit = s.PROCESSREGISTRYAS64BIT ? 1 : 2;
  d.INSTALLEDPATH = ProgramFolder(s);
}

void FillMiscellaneous(const InstallerState& s, const InstallRecords& r, UninstallDefinition& d) {
  // Integer division: 250 gives 2 and 199 gives 1; any value below 100 also gives 1.
  d.LANGUAGE = s.Language >= 100 ? s.Language / 100 : 1;
  d.PROCESSCLOSEMODE = s.PROCESSCLOSEMODE;
  d.PATCHESINCLUDED = s.SETINSTALLEDPATCH;
  d.UNINSTDIAG = s.UNINSTDIAG;
  d.OVFOLDERNUM = r.OverwriteBackupNumber;
  d.SFBFOLDERNUM = r.SystemBackupNumber;
  d.AUTOKEEPEXTRAFILES = s.AUTOKEEPEXTRAFILES == 1;
  d.MAINPROG = s.OPENPROGRAM;
  d.REQUIRESELEVATEDADMIN = s.REQUIRESELEVATEDADMIN;
  d.UNINSTALLSHELLREFRESH = s.UNINSTALLSHELLREFRESH;
  d.NOVIRTUALSTOREPROCESS = s.NOVIRTUALSTOREPROCESS;
  d.OPENURLUNINSTALL = s.OPENURLUNINSTALL;
}

void FillFiles(const InstallerState& s, const InstallRecords& r, UninstallDefinition& d,
               RunLog& log) {
  // Reverse install order, so the file installed last is removed first.
  for (auto it = r.InstalledFileList.rbegin(); it != r.InstalledFileList.rend(); ++it)
    AddFileEntry(s, *it, d.FileEntries, log);
  // This relies on BuildUninstallDefinition having set UninstallerFullPath, which it does under
  // the same UNINSTALLSUPPORT condition.
  if (!IsPatch(s) && s.UNINSTALLSUPPORT == 1) d.FileEntries.push_back(d.UninstallerFullPath);
  for (const std::wstring& line : s.UninstallFileLines)
    if (!TrimBlanks(line).empty()) AddFileEntry(s, TrimBlanks(line), d.FileEntries, log);
  for (const std::wstring& link : r.LinkFiles) AddFileEntry(s, link, d.FileEntries, log);
  // The log file bypasses the keep list; a patch install names its own log file.
  if (s.KEEPLOGFILE || HasSwitch(s.SwitchText, L"/SHOWLOG"))
    d.FileEntries.push_back(ProgramFolder(s) +
                            (IsPatch(s) ? L"\\TovakLastInstallLog-Patch.txt" : L"\\TovakLastInstallLog.txt"));
  // Latest created first, so a folder is listed before the folder it was made in.
  d.CreatedFolders.assign(r.CreatedFolderList.rbegin(), r.CreatedFolderList.rend());
  // The levels above the program folder that Setup made for it, deepest first.
  for (const std::wstring& level : s.InstallFolderCreatedLevels)
    if (!EqualsNoCase(StripTrailingBackslash(level), ProgramFolder(s))) d.RemoveProgramFolders.push_back(level);
}

}  // namespace

std::wstring UninstallFilePath(const InstallerState& state) { return UninstallFilePath(state, state.UninstallFileNumber); }

std::wstring UninstallFilePath(const InstallerState& state, int number) {
  // Number 0 adds no digits: 0 gives "Tovakun.dat" and 3 gives "Tovakun3.dat".
  return ProgramFolder(state) + L"\\Tovakun" + (number ? std::to_wstring(number) : L"") + L".dat";
}

UninstallDefinition BuildUninstallDefinition(const InstallerState& s, const InstallRecords& r, bool is64BitWindows,
                                             RunLog& log) {
  UninstallDefinition d;
  // Without uninstall support, both uninstaller names stay empty.
  if (s.UNINSTALLSUPPORT == 1) {
    d.UninstallerFileName = s.UninstallerName;
    d.UninstallerFullPath = ProgramFolder(s) + L"\\" + s.UninstallerName;
  }
  FillProgramInfo(s, is64BitWindows, d);
  FillMiscellaneous(s, r, d);
  FillFiles(s, r, d, log);
  d.RegistryLines = s.UninstallRegistryStatements;
  d.RunPrograms = s.UninstallRunLines;
  return d;
}

UninstallInfo::UninstallInfo(InstallerState& state, platform::Machine& machine, Services& services,
                             SetupNotices& notices)
    : state_(state), machine_(machine), services_(services), notices_(notices) {}

void UninstallInfo::ChooseUninstallFileName() {
  Line(L" - BEGIN Getting the Uninstall File Path");
  state_.UninstallFileNumber = 0;
  // Stops at the first free number or at kLastFileNumber.
  while (state_.UninstallFileNumber < kLastFileNumber && services_.files.FileExists(UninstallFilePath(state_)))
    ++state_.UninstallFileNumber;
  Line(L" - END Getting the Uninstall File Path");
}

void UninstallInfo::RegisterUninstallEntry() {
  Line(L" - BEGIN Putting Uninstall info in Add/Remove Programs");
  if (state_.UNINSTALLSUPPORT == 1) WriteEntry();
  Line(L" - END Putting Uninstall info in Add/Remove Programs");
}

void UninstallInfo::WriteEntry() {
  platform::Registry& registry = machine_.registry;
  const std::wstring name = state_.NAME + state_.VERSION;
  RegistryKey key{PerMachine(state_) ? RegistryRoot::LocalMachine : RegistryRoot::CurrentUser,
                  kInstalledProgramsKey + name, RegistryView::Default};
  // On 64-bit Windows the view follows INSTALLAS64BIT; on 32-bit Windows the default view stays.
  if (services_.os.Is64BitWindows()) key.view = state_.INSTALLAS64BIT ? RegistryView::Bits64 : RegistryView::Bits32;
  // A per-user entry goes to the hive of the user Setup installs for, never to its own.
  SetupActingUser acting(state_, services_);
  CurrentUserHive hive(acting.ForUser(), key.root, services_.log);
  // If the hive cannot be opened there is no entry and no undo line.
  if (!hive.Open()) return;
  bool created = false;
  // If creating the key fails, no DELETEKEY line is added, so the uninstaller is never told to
  // delete a key it does not own.
  if (registry.CreateKey(key, created) != platform::kOk) return;
  // From here on the entry exists, however few of its values follow.
  state_.UninstallRegistryStatements.push_back(
      std::wstring(L"DELETEKEY:") + (PerMachine(state_) ? L"HKEY_LOCAL_MACHINE\\" : L"HKEY_CURRENT_USER\\") +
      kInstalledProgramsKey + name);
  const std::wstring folder = ProgramFolder(state_);
  auto text = [&](const wchar_t* value, const std::wstring& content) {
    // The result of SetValue is ignored, so a value that fails is simply missing from the entry.
    registry.SetValue(key, value, TextValue(content));
  };
  text(L"DisplayName", name);
  if (!IsPatch(state_)) text(L"DisplayVersion", TrimBlanks(state_.VERSION));
  text(L"UninstallString", folder + L"\\" + state_.UninstallerName + L" " + UninstallFilePath(state_));
  if (!state_.ARPICON.empty()) text(L"DisplayIcon", state_.ARPICON);
  if (!state_.PUBLISHER.empty()) text(L"Publisher", state_.PUBLISHER);
  if (IsWebAddress(state_.PUBLISHERURL)) text(L"URLInfoAbout", state_.PUBLISHERURL);
  // Falls back to PUBLISHERURL when SUPPORTURL is empty; it is still written only if it looks like
  // a web address.
  const std::wstring help = state_.SUPPORTURL.empty() ? state_.PUBLISHERURL : state_.SUPPORTURL;
  if (IsWebAddress(help)) text(L"HelpLink", help);
  registry.SetValue(key, L"NoModify", DwordValue(1));
  registry.SetValue(key, L"NoRepair", DwordValue(1));
  // Rounded to whole KB: 1234.6 gives 1235, and a size of 0 or less writes no EstimatedSize.
  const double size = std::round(services_.files.InstalledSizeKb());
  if (size > 0) registry.SetValue(key, L"EstimatedSize", DwordValue(static_cast<uint32_t>(size)));
  text(L"InstallLocation", folder + L"\\");
}

void UninstallInfo::WriteUninstallDefinition(const InstallRecords& records) {
  // The file is skipped only when both hold: there is no uninstall support and NOWRITETOVAKFILES
  // is set.
  if (state_.UNINSTALLSUPPORT != 1 && state_.NOWRITETOVAKFILES) return;
  Line(L" - BEGIN Writing Uninstall Info File");
  const UninstallDefinition definition =
      BuildUninstallDefinition(state_, records, services_.os.Is64BitWindows(), services_.log);
  const std::wstring path = UninstallFilePath(state_);
  try {
    WriteFile(path, UninstallDefinitionLines(definition));
    if (PerMachine(state_)) {
      // Protection comes after the write, so the access list is set on the file that was swapped
      // in.
      Protect(path);
      for (const std::wstring& index : records.BackupIndexFiles) ProtectBackups(index);
    }
    // After the access list, which may reset the file's attributes.
    services_.files.SetAttributes(path, platform::kAttrHidden | platform::kAttrReadOnly);
  } catch (const NumberedError& error) {
    ReportFailure(error);
  }
  Line(L" - END Writing Uninstall Info File");
}

// The whole file beside its own, then moved over it: an earlier file of the
// name stays until the new one is complete.
void UninstallInfo::WriteFile(const std::wstring& path, const std::vector<std::wstring>& lines) {
  std::wstring text;
  // The joined CRLF text only serves to choose the code page; LinesWriter writes the lines
  // themselves.
  for (const std::wstring& line : lines) text += line + L"\r\n";
  const int codePage = services_.files.OwnFileCodePage(text);
  WriteBesideAndSwapIn(services_.files, machine_.files, path, LinesWriter(services_.files, lines, codePage),
                       SwapLook());
}

// The index and the copies it names: the elevated uninstaller puts them back
// only when they are protected.
void UninstallInfo::ProtectBackups(const std::wstring& index) {
  // The index is protected before it is read, so it stays protected even when reading fails.
  Protect(index);
  std::vector<BackupIndexLine> lines;
  try {
    lines = ReadBackupIndex(services_.files, index);
  } catch (const NumberedError& error) {
    Line(L" - WARNING: The backup index " + index + L" could not be read: " + error.description());
  }
  const std::wstring folder = SplitFolderAndName(index).folder;
  for (const BackupIndexLine& line : lines)
    if (IsPlainBackupName(line.name)) Protect(folder + L"\\" + line.name);
}

// Only Administrators and SYSTEM may change what the elevated uninstaller replays.
void UninstallInfo::Protect(const std::wstring& path) {
  if (machine_.files.ProtectFile(AddLongPathPrefix(path, 260), platform::ProtectedAccess::AdminsSystemFullUsersRead) !=
      platform::kOk)
    Line(L" - WARNING: The access list of " + path + L" could not be set");
}

// The install goes on; an unattended install keeps the text in its log and
// the return-error file instead of waiting at a window.
void UninstallInfo::ReportFailure(const NumberedError& error) {
  Line(L" - ERROR " + std::to_wstring(error.number()) + L": " + error.description());
  Line(L" - " + std::wstring(kUninstallFileError));
  // A silent install writes the text to the return-error file in TempFolder; every other mode
  // shows the notice.
  if (state_.uiMode == UiMode::Silent)
    WriteReturnError(services_.files, state_.TempFolder, kUninstallFileError);
  else
    notices_.ShowNotice(kUninstallFileError);
}

}  // namespace tovak
