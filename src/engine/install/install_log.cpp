/*
 * Creates, writes and ends the installation log for InstallLog. CreateLog closes any open log,
 * removes stale copies, picks one code page from a sample of the texts the log will show, then
 * tries folders in order until one opens; the open file's number lives in slot_. Every write goes
 * through WriteLogLine, which does nothing without an open log and swallows write errors. The path
 * is kept in state_.LogPath and mirrored into the registry by SetLastInstallLogPath. CloseLog,
 * DeleteLog and FinishLog all close first, then mark, delete or move the file and update or clear
 * the path.
 */
#include "engine/install/install_log.h"

#include <utility>

#include "core/command_line.h"
#include "core/paths.h"
#include "core/text_case.h"
#include "engine/machine_measures.h"
#include "engine/setup/setup_exit.h"

namespace tovak {
namespace {

constexpr int kCsidlWindows = 0x24, kCsidlSystem = 0x25;

// The result refers to one of the arguments, and a temporary fallback dies at the end of the full
// expression, so callers must copy the result there, as each caller here does.
const std::wstring& Or(const std::wstring& value, const std::wstring& fallback) {
  return value.empty() ? fallback : value;
}

// The texts the log will show that may hold characters beyond the ANSI code
// page: they decide the log's encoding before its first line.
std::wstring LogTextSample(const InstallerState& s, const std::wstring& temp, const std::wstring& windows) {
  // Reads each prerequisite's checkLogText, which WriteLogHeader clears, so CreateLog must run
  // before the header is written.
  std::wstring sample = s.NAME + s.VERSION + s.ProgramId + s.SourceFolder + LogInstallFolder(s) + temp + windows +
                        s.SystemFolder + s.SystemFolder32 + s.ProgramFilesFolder + s.ProcessUser + s.LoggedOnUser +
                        s.OldName + s.OldVersionFolder + s.WIZARDLEFTIMAGE + s.WIZARDSMALLIMAGE;
  for (const CustomPrerequisite& prerequisite : s.CustomPrerequisites) sample += prerequisite.checkLogText;
  return sample;
}

// Joins the four parts of the file version with dots, e.g. {6,1,7601,0} gives "6.1.7601.0".
std::wstring VersionText(const VersionResource& version) {
  return std::to_wstring(version.file[0]) + L"." + std::to_wstring(version.file[1]) + L"." +
         std::to_wstring(version.file[2]) + L"." + std::to_wstring(version.file[3]);
}

}  // namespace

std::wstring LogFileName(const InstallerState& state) { return L"Install Log-" + state.ProgramId + L".txt"; }

void SetLastInstallLogPath(const InstallerState& state, platform::Machine& machine, const OSInfoReboot& os,
                           const std::wstring& path) {
  // Nothing is written unless state.BuilderPresent is set.
  if (!state.BuilderPresent) return;
  using platform::RegistryView;
  // The native view: the 64-bit registry of 64-bit Windows, whatever this process's width.
  RegistryView view = os.Is64BitWindows() ? RegistryView::Bits64 : RegistryView::Default;
  platform::RegistryKey key{platform::RegistryRoot::LocalMachine, L"SOFTWARE\\TOVAK SETUP", view};
  machine.registry.SetValue(key, L"LastInstallLogPath", TextValue(path));
}

// ---- creating ----

void InstallLog::CreateLog() {
  // Closing first lets RemoveStaleCopies delete a log this object itself had open, so a repeated
  // CreateLog starts a fresh file.
  Close();
  RemoveStaleCopies();
  const std::wstring temp = Or(state_.TempFolder, machine_.system.TempFolder());
  const std::wstring windows = Or(state_.WindowsFolder, machine_.system.SpecialFolder(kCsidlWindows));
  // The code page is chosen once, before any folder is tried, so every candidate location gets the
  // same encoding.
  const int codePage = files_.OwnFileCodePage(LogTextSample(state_, temp, windows));
  // A package run from inside the temp folder puts temp first, e.g. SourceFolder "C:\Temp\pkg"
  // with temp "C:\Temp" gives the order temp, install folder, temp, Windows folder.
  bool fromTemp = !temp.empty() && FindNoCase(state_.SourceFolder, temp) != std::wstring::npos;
  for (const std::wstring& folder : {fromTemp ? temp : state_.SourceFolder, LogInstallFolder(state_), temp, windows}) {
    // The first folder whose file opens wins and empty entries are skipped; TryCreateAt has
    // already set LogPath, which then goes to the registry.
    if (!folder.empty() && TryCreateAt(folder, codePage)) {
      SetLastInstallLogPath(state_, machine_, os_, state_.LogPath);
      return;
    }
  }
  // With no log open, LogPath is emptied so DeleteLog and FinishLog find nothing to remove.
  state_.LogPath.clear();
  FatalCondition fatal;
  fatal.text = L"Setup Error: The Installation Log file cannot be created.  The program cannot be installed.";
  fatal.shortText = L"The Installation Log file cannot be created.";
  fatal.exitCode = exit_code::kLog;
  throw fatal;
}

bool InstallLog::TryCreateAt(const std::wstring& folder, int codePage) {
  const std::wstring path = StripTrailingBackslash(folder) + L"\\" + LogFileName(state_);
  try {
    // The slot moves into slot_ only after the open succeeds, so a failed open leaves slot_ closed
    // and IsOpen false.
    SlotGuard slot(files_);
    files_.OpenForOutput(path, slot.Number(), codePage, IsUnicodeCodePage(codePage));
    slot_ = std::move(slot);
  } catch (const NumberedError&) {
    return false;
  }
  state_.LogPath = path;
  return true;
}

// Copies an earlier run left behind would otherwise be taken for this run's log.
void InstallLog::RemoveStaleCopies() {
  const std::wstring name = L"\\" + LogFileName(state_);
  for (const std::wstring& folder :
       {Or(state_.TempFolder, machine_.system.TempFolder()), state_.SourceFolder, LogInstallFolder(state_)}) {
    if (folder.empty()) continue;
    const std::wstring path = StripTrailingBackslash(folder) + name;
    // Attributes are cleared first so a read-only copy, as CloseLog leaves in the program folder,
    // can still be deleted.
    files_.SetAttributes(path, 0);
    files_.DeleteFileLong(path, true);
  }
  const std::wstring windows = Or(state_.WindowsFolder, machine_.system.SpecialFolder(kCsidlWindows));
  // The Windows folder copy is deleted without clearing its attributes first.
  if (!windows.empty()) files_.DeleteFileLong(StripTrailingBackslash(windows) + name, true);
}

// ---- writing ----

void InstallLog::WriteLogHeader(int mode) {
  // Without an open log nothing is cleared, so the startup notes and prerequisite texts stay in
  // state for a later header.
  if (!IsOpen()) return;
  for (const std::wstring& line : LogHeaderLines(state_, MeasureHeaderFacts(), mode)) WriteLogLine(line);
  // Once written, each prerequisite text and startup note is dropped, so a second header does not
  // repeat them.
  for (CustomPrerequisite& prerequisite : state_.CustomPrerequisites) prerequisite.checkLogText.clear();
  for (const std::wstring& note : state_.StartupNotes) WriteEvent(note);
  state_.StartupNotes.clear();
}

LogHeaderFacts InstallLog::MeasureHeaderFacts() {
  platform::System& system = machine_.system;
  LogHeaderFacts facts;
  facts.now = machine_.environment.NowText();
  facts.runtimeLibrary = RuntimeLibraryLine();
  facts.windows = os_.Version();
  facts.windowsName = os_.Name();
  facts.isNt = os_.IsNt();
  facts.is64BitWindows = os_.Is64BitWindows();
  facts.depPolicy = state_.DepPolicyValue;
  platform::DisplayInfo display = system.Display();
  facts.screenWidth = display.width;
  facts.screenHeight = display.height;
  facts.bitsPerPixel = display.bitsPerPixel;
  ProcessorMeasure processors = MeasureProcessors(machine_.registry);
  facts.processorsMeasured = processors.measured;
  facts.processorCount = processors.count;
  // The speeds stay empty when the processors could not be measured.
  if (processors.measured) {
    facts.firstSpeed = SpeedText(processors.speeds.front());
    facts.totalSpeed = SpeedText(processors.Total());
  }
  // A diagnostic run has no chosen folder: the one the folder box would show.
  DiskMeasure disk = MeasureDisk(files_, machine_.environment,
                                 state_.DiagMode ? state_.DefaultInstallFolder : LogInstallFolder(state_));
  facts.diskDrive = disk.drive;
  facts.diskTotal = disk.total;
  facts.diskFree = disk.free;
  MemoryMeasure memory = MeasureMemory(system, machine_.environment);
  facts.memoryTotal = memory.total;
  facts.memoryFree = memory.free;
  // The DLL facts are gathered only for a diagnostic run.
  if (state_.DiagMode) {
    const std::wstring systemFolder = Or(state_.SystemFolder, system.SpecialFolder(kCsidlSystem));
    facts.gif89InSystem = FileFact(systemFolder + L"\\Gif89.dll");
    facts.psapiInSystem = FileFact(systemFolder + L"\\psapi.dll");
    facts.psapiInSource = FileFact(state_.SourceFolder + L"\\psapi.dll");
  }
  return facts;
}

DllFact InstallLog::FileFact(const std::wstring& path) {
  DllFact fact;
  fact.exists = files_.FileExists(path);
  // The version is filled only when the file exists and its version resource was read; otherwise
  // it stays empty.
  if (fact.exists && files_.ReadVersionResource(path)) fact.version = VersionText(files_.LastVersion());
  return fact;
}

void InstallLog::WriteLogLine(const std::wstring& text) {
  if (!IsOpen()) return;
  // A failed write is ignored, so a broken log never stops the install.
  try {
    files_.WriteText(slot_.Number(), text);
  } catch (const NumberedError&) {
  }
}

std::wstring InstallLog::WriteDiagnosticLog() {
  CreateLog();
  WriteLogHeader(0);
  CloseLog();
  return state_.LogPath;
}

// The time is joined to the text with no separator, so callers begin their text with " - ".
void InstallLog::Line(const std::wstring& text) { WriteLogLine(machine_.environment.NowText() + text); }

void InstallLog::WriteBanner(const std::wstring& title) {
  for (const std::wstring& line : BannerLines(title)) WriteLogLine(line);
}

void InstallLog::WriteEvent(const std::wstring& text) { WriteLogLine(EventLine(text)); }

void InstallLog::WriteTimedEvent(const std::wstring& text) {
  WriteLogLine(TimedEventLine(machine_.environment.NowText(), text));
}

void InstallLog::WriteCriticalError(int32_t number, const std::wstring& description) {
  for (const std::wstring& line : CriticalErrorLines(number, description)) WriteLogLine(line);
}

// ---- closing and the end ----

void InstallLog::Close() { slot_.Close(); }

void InstallLog::CloseLog() {
  Close();
  // Compared case-insensitively; only the copy in the program folder becomes read-only, while a
  // log beside the package or in temp stays writable.
  const std::wstring programFolderCopy = StripTrailingBackslash(LogInstallFolder(state_)) + L"\\" + LogFileName(state_);
  if (!state_.LogPath.empty() && EqualsNoCase(state_.LogPath, programFolderCopy))
    files_.SetAttributes(state_.LogPath, platform::kAttrReadOnly);
  const std::wstring temp = Or(state_.TempFolder, machine_.system.TempFolder());
  std::vector<std::wstring> helpers;
  for (const wchar_t* name : {L"\\TOVAKTEMP.GIF", L"\\TovakAnimSupport.exe", L"\\TOVAKIU.EXE"})
    helpers.push_back(temp + name);
  // The uninstaller's helper copy is added only when an uninstaller name is set.
  if (!state_.UninstallerName.empty()) helpers.push_back(temp + L"\\S-" + state_.UninstallerName);
  helpers.push_back(temp + L"\\Tovak-SetACL.exe");
  DeleteSetupTemporaryFiles(files_, helpers);
}

void InstallLog::DeleteLog() {
  Close();
  // A log that was never created leaves the registry value untouched.
  if (state_.LogPath.empty()) return;
  files_.SetAttributes(state_.LogPath, 0);
  files_.DeleteFileLong(state_.LogPath, true);
  SetLastInstallLogPath(state_, machine_, os_, L"");
  state_.LogPath.clear();
}

void InstallLog::FinishLog() {
  Close();
  if (state_.LogPath.empty()) return;
  // Cleared so the read-only program-folder log can be renamed or deleted.
  files_.SetAttributes(state_.LogPath, 0);
  if (state_.KEEPLOGFILE) {
    // The patch name is used only when both TYPE and OriginalType are Patch.
    bool patch = state_.TYPE == ProgramType::Patch && state_.OriginalType == ProgramType::Patch;
    const std::wstring kept = StripTrailingBackslash(LogInstallFolder(state_)) +
                              (patch ? L"\\TovakLastInstallLog-Patch.txt" : L"\\TovakLastInstallLog.txt");
    // An earlier kept log is deleted first so the rename can take its name.
    if (files_.FileExists(kept)) {
      files_.SetAttributes(kept, 0);
      files_.DeleteFileLong(kept, true);
    }
    bool moved = false;
    try {
      // A throw counts as not moved; LogPath and the registry value then keep the old location.
      moved = files_.NameU(state_.LogPath, kept, false);
    } catch (const NumberedError&) {
    }
    if (!moved) return;  // the log stays where it was
    state_.LogPath = kept;
    SetLastInstallLogPath(state_, machine_, os_, kept);
    return;
  }
  // "/SHOWLOG" leaves both the file and the registry value in place.
  if (HasSwitch(state_.SwitchText, L"/SHOWLOG")) return;
  files_.DeleteFileLong(state_.LogPath, true);
  SetLastInstallLogPath(state_, machine_, os_, L"");
  state_.LogPath.clear();
}

void InstallLog::WriteFailureLog(const std::wstring& text) {
  CreateLog();
  // Mode -1 gives the short header of the failure log.
  WriteLogHeader(-1);
  WriteLogLine(text);
  CloseLog();
}

}  // namespace tovak
