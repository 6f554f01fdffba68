#include "engine/uninstall/uninstaller_startup.h"

#include "core/command_line.h"
#include "core/paths.h"
#include "core/text_case.h"
#include "core/text_helpers.h"
#include "core/uninstaller_text.h"
#include "engine/own_resources.h"
#include "engine/run_folder.h"
#include "engine/uninstall/uninstaller_account_checks.h"
#include "engine/uninstall/uninstaller_environment.h"
#include "engine/uninstall/uninstaller_in_use.h"
#include "engine/uninstall/uninstaller_patch_order.h"
#include "engine/uninstall/uninstaller_trust.h"
#include "services/restart_operations.h"

namespace tovak {

const wchar_t kUninstallMutexName[] = L"TOVAKUNINSTALL";
const wchar_t kUninstallerRunFolderPrefix[] = L"TovakUninstall-";
const wchar_t kSetAclToolName[] = L"Tovak-SetACL.exe";
const wchar_t kSetAclFolderPrefix[] = L"TovakSetACL-";
const wchar_t kAnotherUninstallRunningText[] =
    L"Another uninstall is already running. Please wait until it has finished, and then try again.";

namespace {

const wchar_t kSectionsMissingText[] =
    L"Uninstall Error: The Uninstall definition file for your program is missing the <PROGRAMINFO> and/or "
    L"<UNINSTALLFILES> sections.  Uninstall aborted.";
const wchar_t kInformationMissingText[] =
    L"Uninstall Error: The Uninstall definition file for the program is missing some of the information needed to "
    L"uninstall it.  Uninstall aborted.";

[[noreturn]] void End(int code) { throw UninstallerEnded{code}; }

// The folder after "/GETSETACL", without quotation marks.
std::wstring SetAclFolderOfLine(const std::wstring& line) {
  const std::size_t at = ToUpper(line).find(L"/GETSETACL");
  return Unquoted(TrimBlanks(line.substr(at + 10)));
}

class UninstallerStartup {
 public:
  UninstallerStartup(UninstallerMachine& machine, const UninstallerBuiltInVersion& builtIn)
      : m_(machine), builtIn_(builtIn) {}

  int Run();

 private:
  void Start();
  void ReadOwnLocation();
  void WriteSetAclTool();
  void Relaunch();
  [[noreturn]] void StartAndEnd(const std::wstring& program, const std::wstring& arguments,
                                const std::wstring& folder, bool elevate, const std::wstring& runFolder);
  bool NeedsElevation();
  void RefuseDefinition(const std::wstring& why);
  void RunCopy();
  void TakeMutex();
  void LoadQuestion();
  void NoDefinitionPath();
  void ReadDefinition();
  void SetQuestionTexts();
  void Ask();
  int Exit(int code);
  int Failed() const { return state_.switches.AutoUninstallMode ? uninstaller_exit::kRefused : uninstaller_exit::kDone; }

  UninstallerMachine& m_;
  UninstallerBuiltInVersion builtIn_;
  UninstallerState state_;
  QuestionTexts question_;
  platform::System::MutexHandle mutex_ = 0;
};

int UninstallerStartup::Run() {
  try {
    Start();
    return Exit(uninstaller_exit::kDone);
  } catch (const UninstallerEnded& ended) {
    return Exit(ended.code);
  } catch (const std::exception&) {
    // An error nothing else caught ends the program as an uninstall error does.
    return Exit(Failed());
  }
}

// The exit routine: the one way out of the uninstaller.
int UninstallerStartup::Exit(int code) {
  try {
    m_.files.CloseFile(UnicodeFile::kAllSlots);
  } catch (...) {
    // nothing open, or nothing that could be closed: the process ends anyway
  }
  m_.desktopUser.End();
  if (mutex_) m_.machine.system.CloseMutex(mutex_);
  mutex_ = 0;
  return code < 0 ? 0 : code;
}

void UninstallerStartup::Start() {
  m_.os.Detect();
  ReadOwnLocation();
  state_.switches = ParseUninstallerSwitches(ArgumentsOfProgram(m_.machine.system.CommandLine(), state_.OwnName));
  if (state_.switches.GetSetAcl) WriteSetAclTool();
  if (state_.switches.InUseMode) End(RunInUseProcessing(state_, m_));
  // That copy only serves in-use processing.
  if (ToUpper(state_.OwnName) == L"TOVAKEXTRAPROC") End(uninstaller_exit::kDone);
  if (!state_.switches.TempCopy) Relaunch();
  RunCopy();
}

// The module's path, else the program of the command line; the version
// resource, else the built-in version.
void UninstallerStartup::ReadOwnLocation() {
  std::wstring path = m_.machine.system.OwnModulePath();
  if (path.empty()) {
    path = SplitProgramAndArguments(m_.machine.system.CommandLine()).program;
    if (path.size() >= 2 && path.front() == L'"') path = path.substr(1, path.size() - 2);
  }
  PathParts parts = SplitFolderAndName(path);
  state_.OwnPath = path;
  state_.OwnFolder = StripTrailingBackslash(parts.folder);
  state_.OwnName = parts.name;
  const std::size_t extension = ToUpper(state_.OwnName).rfind(L".EXE");
  if (extension != std::wstring::npos && extension + 4 == state_.OwnName.size()) state_.OwnName.resize(extension);
  if (m_.files.ReadVersionResource(path)) {
    const VersionResource& v = m_.files.LastVersion();
    state_.VersionMajor = v.file[0], state_.VersionMinor = v.file[1], state_.VersionRevision = v.file[3];
  } else {
    state_.VersionMajor = builtIn_.major, state_.VersionMinor = builtIn_.minor;
    state_.VersionRevision = builtIn_.revision;
  }
}

// The folder Setup names must not exist yet: made here, protected, nobody who
// could have prepared it, or who can write it now, decides what Setup runs.
// Without the tool among the resources nothing is left; Setup finds no tool
// and reports that itself.
void UninstallerStartup::WriteSetAclTool() {
  state_.folders = SetUpUninstallerFolders(m_);
  const std::wstring folder = SetAclFolderOfLine(state_.switches.Line);
  if (!IsRunFolderPath(folder, state_.folders.Temp, kSetAclFolderPrefix) ||
      m_.machine.files.CreateProtectedFolder(folder, RunFolderAccess(m_.machine.system, m_.os.IsNt())) != platform::kOk)
    End(uninstaller_exit::kDone);
  if (!WriteOwnResource(m_.files, m_.machine.system, kSetAclResourceId, folder + L"\\" + kSetAclToolName))
    m_.files.RemoveFolderLong(folder, true);
  End(uninstaller_exit::kDone);
}

// The first instance never uninstalls. Only an elevated instance may make
// the copy an elevated uninstall runs from, in a folder its own user cannot
// write either: one that would need elevation starts the installed
// uninstaller elevated in its place and waits for it, and that one makes the
// copy. The switches and the definition file are read first, for the
// decision and the help.
void UninstallerStartup::Relaunch() {
  state_.folders = SetUpUninstallerFolders(m_);
  std::wstring line = state_.switches.Line;
  const std::wstring beside = state_.OwnFolder + L"\\tovakun.dat";
  if (ToUpper(line).find(L"TOVAKUN") == std::wstring::npos && m_.files.FileExists(beside)) line = beside + L" " + line;
  state_.switches = ParseUninstallerSwitches(line);
  state_.RelaunchPending = true;
  LoadQuestion();
  if (NeedsElevation()) StartAndEnd(state_.OwnPath, line, state_.OwnFolder, true, std::wstring());
  const std::wstring folder =
      CreateRunFolder(m_.machine.files, state_.folders.Temp, kUninstallerRunFolderPrefix, RunFolderAccess(m_.machine.system, m_.os.IsNt()));
  if (folder.empty()) End(Failed());
  const std::wstring copy = folder + L"\\" + state_.OwnName + L".exe";
  m_.files.CopyFileLong(state_.OwnPath, copy, false);
  if (!m_.files.FileExists(copy)) {
    m_.files.RemoveFolderLong(folder, true);
    End(Failed());
  }
  m_.machine.system.SetCurrentDirectory(folder);
  StartAndEnd(copy, line + L" /PP", folder, false, folder);
}

// An unattended uninstall (an upgrade) must learn how it ended, and so must
// an instance that started an elevated one; `runFolder` (when not empty)
// goes again when the start fails.
void UninstallerStartup::StartAndEnd(const std::wstring& program, const std::wstring& arguments,
                                     const std::wstring& folder, bool elevate, const std::wstring& runFolder) {
  const bool wait = elevate || state_.switches.AutoUninstallMode;
  uint32_t code = 0;
  if (m_.machine.system.LaunchProgram(program, arguments, folder, elevate, wait, code) != platform::kOk) {
    if (!runFolder.empty()) {
      m_.files.DeleteFileLong(program, true);
      m_.files.RemoveFolderLong(runFolder, true);
    }
    End(Failed());
  }
  End(state_.switches.AutoUninstallMode ? static_cast<int>(code) : uninstaller_exit::kDone);
}

// Only an install that needed an administrator asks for elevation, and only
// from Windows Vista on.
bool UninstallerStartup::NeedsElevation() {
  if (!state_.facts.ADMINREQ || m_.os.Version().major < 6) return false;
  if (!m_.os.IsNt()) return false;
  return !m_.machine.system.IsAdministratorsMember() || m_.machine.system.TokenElevation() != 1;
}

void UninstallerStartup::RunCopy() {
  const bool fromUninstall = state_.switches.RunFromUninstall;
  if (!fromUninstall) TakeMutex();
  m_.windows.PrepareWindows();
  LoadQuestion();
  if (state_.switches.AutoUninstallMode) {
    // The first instance needs a moment to end before files are touched.
    if (!fromUninstall) m_.machine.system.Sleep(3000);
    m_.windows.ProcessMessages();
    End(m_.session->Run(state_) ? uninstaller_exit::kRefused : uninstaller_exit::kDone);
  }
  m_.machine.system.Sleep(250);
  m_.windows.ProcessMessages();
  if (!state_.facts.ADDEDAUTORUNUNINSTALLTO.empty()) CheckPatchOrder(state_, m_);
  Ask();
}

void UninstallerStartup::TakeMutex() {
  bool existed = false;
  mutex_ = m_.machine.system.CreateOwnedMutex(kUninstallMutexName, existed);
  if (!existed) return;
  if (!state_.switches.AutoUninstallMode)
    EndWithNotice(state_, m_.windows, m_.windows.Text(state_.LanguageBase, 8), kAnotherUninstallRunningText,
                  uninstaller_exit::kDone);
  const uint64_t deadline = m_.machine.system.TickCount() + kMutexWaitLimitMs;
  while (!m_.machine.system.WaitForMutex(mutex_, kMutexWaitStepMs)) {
    m_.windows.ProcessMessages();
    if (m_.machine.system.TickCount() >= deadline) End(uninstaller_exit::kRefused);
  }
}

// The load of UninstQuestion; it returns early for the first instance, which
// needs only the switches and the definition file.
void UninstallerStartup::LoadQuestion() {
  state_.folders = SetUpUninstallerFolders(m_);
  state_.RegistryView = m_.os.Is64BitWindows() ? platform::RegistryView::Bits32 : platform::RegistryView::Default;
  state_.LanguageBase = ChooseUninstallerLanguage(m_, state_.facts);
  m_.os.Detect();
  if (state_.switches.UninstallSettingsFile.empty()) NoDefinitionPath();
  ReadDefinition();
  if (state_.switches.Help)
    m_.windows.ShowHelp(kUninstallerHelpCaption,
                        UninstallerHelpText(state_.VersionMajor, state_.VersionMinor, state_.facts.NAME));
  if (state_.switches.Help) End(uninstaller_exit::kDone);
  if (state_.RelaunchPending) return;
  const bool install64 = state_.facts.Mode64Bit == 1 || state_.facts.Mode64Bit == 2;
  if (install64 && m_.os.Is64BitWindows()) state_.RegistryView = platform::RegistryView::Bits64;
  state_.folders.ProgramFiles = ProgramFilesOfInstall(m_, state_.folders.ProgramFiles, state_.facts.Mode64Bit);
  state_.LanguageBase = ChooseUninstallerLanguage(m_, state_.facts);
  Check64BitWindows(state_, m_);
  CheckAccounts(state_, m_);
  SetQuestionTexts();
}

// Started without a definition file, the uninstaller only says what it is for.
void UninstallerStartup::NoDefinitionPath() {
  if (state_.switches.AutoUninstallMode) End(uninstaller_exit::kRefused);
  state_.TheCaptionLine = L"Tovak Setup Uninstall Module.  " + m_.windows.Text(state_.LanguageBase, 18);
  m_.windows.ShowNotice(L"Tovak Setup v" + std::to_wstring(state_.VersionMajor) + L"." +
                            std::to_wstring(state_.VersionMinor) + L" Uninstall Module",
                        state_.TheCaptionLine);
  ScheduleOwnExecutableDeletion(state_, m_);
  End(uninstaller_exit::kDone);
}

void UninstallerStartup::ReadDefinition() {
  std::wstring& path = state_.switches.UninstallSettingsFile;
  path = Unquoted(path);
  RefuseDefinition(RefuseUnprotectedDefinition(state_, m_));
  const DefinitionLoad load = m_.session->Load(path, state_.facts);
  if (load == DefinitionLoad::Loaded) return RefuseDefinition(RefuseUnlistedDefinition(state_, m_));
  RefuseDefinition(load == DefinitionLoad::SectionsMissing ? kSectionsMissingText : kInformationMissingText);
}

// A definition file that cannot be used ends the uninstaller: a notice, or in
// auto mode the refusal code. Nothing when there is no reason.
void UninstallerStartup::RefuseDefinition(const std::wstring& why) {
  if (!why.empty()) EndWithNotice(state_, m_.windows, m_.windows.Text(state_.LanguageBase, 8), why, Failed());
}

void UninstallerStartup::SetQuestionTexts() {
  const WindowsVersion& version = m_.os.Version();
  state_.LanguageBase = m_.windows.UseLook(
      {state_.LanguageBase, static_cast<int>(version.major), static_cast<int>(version.minor), false, state_.facts.UNINSTDIAG});
  const int base = state_.LanguageBase;
  const std::wstring product = state_.facts.NAME + state_.facts.VERSION;
  question_.caption = m_.windows.Text(base, 1) + L" " + product;
  question_.label = base == 100 ? L"Are you sure you want to remove " + product + L" from your computer?"
                                : m_.windows.Text(base, 2);
  question_.yes = m_.windows.Text(base, 3);
  question_.no = m_.windows.Text(base, 4);
  question_.languageBase = base;
}

// Yes runs the uninstall; No (or closing the window) leaves everything as it
// was, the definition file hidden and read-only again.
void UninstallerStartup::Ask() {
  if (m_.windows.AskQuestion(question_)) {
    if (m_.session->Run(state_))
      EndWithNotice(state_, m_.windows, m_.windows.Text(state_.LanguageBase, 8),
                    m_.windows.Text(state_.LanguageBase, 17), uninstaller_exit::kDone);
    End(uninstaller_exit::kDone);
  }
  m_.files.SetAttributes(state_.switches.UninstallSettingsFile, platform::kAttrHidden | platform::kAttrReadOnly);
  ScheduleOwnExecutableDeletion(state_, m_);
  End(uninstaller_exit::kDone);
}

}  // namespace

int RunUninstaller(UninstallerMachine& machine, const UninstallerBuiltInVersion& builtIn) {
  return UninstallerStartup(machine, builtIn).Run();
}

// Only the copy: the first instance is the program's installed uninstaller.
void ScheduleOwnExecutableDeletion(UninstallerState& state, UninstallerMachine& machine) {
  if (!state.switches.TempCopy || state.KeepOwnExecutable || state.OwnPath.empty()) return;
  Win64Redirection redirection(machine.machine.system);
  RestartMachine restart{machine.machine.files, machine.os, redirection, nullptr};
  const uint32_t platformId = machine.os.Version().platformId;
  RegisterRestartDelete(restart, platformId, state.OwnPath);
  const PathParts folder = SplitFolderAndName(state.OwnFolder);
  if (ToUpper(folder.name).rfind(ToUpper(kUninstallerRunFolderPrefix), 0) == 0 &&
      ToUpper(StripTrailingBackslash(folder.folder)) == ToUpper(state.folders.Temp))
    RegisterRestartDelete(restart, platformId, state.OwnFolder);
}

}  // namespace tovak
