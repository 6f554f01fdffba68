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
  UninstallerStartup(platform::Machine& machine, Services& services, UninstallerParts& parts,
                     const UninstallerBuiltInVersion& builtIn)
      : machine_(machine), services_(services), parts_(parts), builtIn_(builtIn) {}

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

  platform::Machine& machine_;
  Services& services_;
  UninstallerParts& parts_;
  UninstallerBuiltInVersion builtIn_;
  UninstallerState state_;
  QuestionTexts question_;
  platform::Processes::MutexHandle mutex_ = 0;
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
    services_.files.CloseFile(UnicodeFile::kAllSlots);
  } catch (...) {
    // nothing open, or nothing that could be closed: the process ends anyway
  }
  DesktopUserOf(services_).End();
  if (mutex_) machine_.processes.CloseMutex(mutex_);
  mutex_ = 0;
  return code < 0 ? 0 : code;
}

void UninstallerStartup::Start() {
  services_.os.Detect();
  ReadOwnLocation();
  state_.switches = ParseUninstallerSwitches(ArgumentsOfProgram(machine_.system.CommandLine(), state_.OwnName));
  if (state_.switches.GetSetAcl) WriteSetAclTool();
  if (state_.switches.InUseMode) End(RunInUseProcessing(state_, machine_, services_, parts_.tasks));
  // That copy only serves in-use processing.
  if (ToUpper(state_.OwnName) == L"TOVAKEXTRAPROC") End(uninstaller_exit::kDone);
  if (!state_.switches.TempCopy) Relaunch();
  RunCopy();
}

// The module's path, else the program of the command line; the version
// resource, else the built-in version.
void UninstallerStartup::ReadOwnLocation() {
  std::wstring path = machine_.system.OwnModulePath();
  if (path.empty()) {
    path = SplitProgramAndArguments(machine_.system.CommandLine()).program;
    if (path.size() >= 2 && path.front() == L'"') path = path.substr(1, path.size() - 2);
  }
  PathParts parts = SplitFolderAndName(path);
  state_.OwnPath = path;
  state_.OwnFolder = StripTrailingBackslash(parts.folder);
  state_.OwnName = parts.name;
  const std::size_t extension = ToUpper(state_.OwnName).rfind(L".EXE");
  if (extension != std::wstring::npos && extension + 4 == state_.OwnName.size()) state_.OwnName.resize(extension);
  if (services_.files.ReadVersionResource(path)) {
    const VersionResource& v = services_.files.LastVersion();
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
  state_.folders = SetUpUninstallerFolders(machine_, services_);
  const std::wstring folder = SetAclFolderOfLine(state_.switches.Line);
  if (!IsRunFolderPath(folder, state_.folders.Temp, kSetAclFolderPrefix) ||
      machine_.files.CreateProtectedFolder(folder, RunFolderAccess(machine_.system, services_.os.IsNt())) !=
          platform::kOk)
    End(uninstaller_exit::kDone);
  if (!WriteOwnResource(services_.files, machine_.system, kSetAclResourceId, folder + L"\\" + kSetAclToolName))
    services_.files.RemoveFolderLong(folder, true);
  End(uninstaller_exit::kDone);
}

// The first instance never uninstalls. Only an elevated instance may make
// the copy an elevated uninstall runs from, in a folder its own user cannot
// write either: one that would need elevation starts the installed
// uninstaller elevated in its place and waits for it, and that one makes the
// copy. The switches and the definition file are read first, for the
// decision and the help.
void UninstallerStartup::Relaunch() {
  state_.folders = SetUpUninstallerFolders(machine_, services_);
  std::wstring line = state_.switches.Line;
  const std::wstring beside = state_.OwnFolder + L"\\tovakun.dat";
  if (ToUpper(line).find(L"TOVAKUN") == std::wstring::npos && services_.files.FileExists(beside))
    line = beside + L" " + line;
  state_.switches = ParseUninstallerSwitches(line);
  state_.RelaunchPending = true;
  LoadQuestion();
  if (NeedsElevation()) StartAndEnd(state_.OwnPath, line, state_.OwnFolder, true, std::wstring());
  const std::wstring folder =
      CreateRunFolder(machine_.files, state_.folders.Temp, kUninstallerRunFolderPrefix,
                      RunFolderAccess(machine_.system, services_.os.IsNt()));
  if (folder.empty()) End(Failed());
  const std::wstring copy = folder + L"\\" + state_.OwnName + L".exe";
  services_.files.CopyFileLong(state_.OwnPath, copy, false);
  if (!services_.files.FileExists(copy)) {
    services_.files.RemoveFolderLong(folder, true);
    End(Failed());
  }
  machine_.system.SetCurrentDirectory(folder);
  StartAndEnd(copy, line + L" /PP", folder, false, folder);
}

// An unattended uninstall (an upgrade) must learn how it ended, and so must
// an instance that started an elevated one; `runFolder` (when not empty)
// goes again when the start fails.
void UninstallerStartup::StartAndEnd(const std::wstring& program, const std::wstring& arguments,
                                     const std::wstring& folder, bool elevate, const std::wstring& runFolder) {
  LaunchRequest start;
  start.program = L"\"" + program + L"\"";
  start.arguments = arguments;
  start.workingFolder = folder;
  start.wait = elevate || state_.switches.AutoUninstallMode;
  start.show = kShowNormal;
  start.elevate = elevate;
  start.method = elevate ? LaunchMethod::ShellStart : LaunchMethod::ProcessStart;
  start.waiting.noHide = false;  // the program's end, not a poll of its exit code
  const LaunchResult started = services_.launcher.Launch(start);
  // A wait needs the process: a start the shell handed elsewhere has no exit code to end with.
  if (!started.ok || (start.wait && !started.wait.ended)) {
    if (!runFolder.empty()) {
      services_.files.DeleteFileLong(program, true);
      services_.files.RemoveFolderLong(runFolder, true);
    }
    End(Failed());
  }
  End(state_.switches.AutoUninstallMode ? static_cast<int>(started.wait.exitCode) : uninstaller_exit::kDone);
}

// Only an install that needed an administrator asks for elevation, and only
// from Windows Vista on.
bool UninstallerStartup::NeedsElevation() {
  if (!state_.facts.ADMINREQ || services_.os.Version().major < 6) return false;
  if (!services_.os.IsNt()) return false;
  return !machine_.system.IsAdministratorsMember() || machine_.system.TokenElevation() != 1;
}

void UninstallerStartup::RunCopy() {
  const bool fromUninstall = state_.switches.RunFromUninstall;
  if (!fromUninstall) TakeMutex();
  parts_.windows.PrepareWindows();
  LoadQuestion();
  if (state_.switches.AutoUninstallMode) {
    // The first instance needs a moment to end before files are touched.
    if (!fromUninstall) machine_.system.Sleep(3000);
    parts_.windows.ProcessMessages();
    End(parts_.session->Run(state_) ? uninstaller_exit::kRefused : uninstaller_exit::kDone);
  }
  machine_.system.Sleep(250);
  parts_.windows.ProcessMessages();
  if (!state_.facts.ADDEDAUTORUNUNINSTALLTO.empty()) CheckPatchOrder(state_, machine_, services_, parts_.windows);
  Ask();
}

void UninstallerStartup::TakeMutex() {
  bool existed = false;
  mutex_ = machine_.processes.CreateOwnedMutex(kUninstallMutexName, existed);
  if (!existed) return;
  if (!state_.switches.AutoUninstallMode)
    EndWithNotice(state_, parts_.windows, parts_.windows.Text(state_.LanguageBase, 8), kAnotherUninstallRunningText,
                  uninstaller_exit::kDone);
  const uint64_t deadline = machine_.system.TickCount() + kMutexWaitLimitMs;
  while (!machine_.processes.WaitForMutex(mutex_, kMutexWaitStepMs)) {
    parts_.windows.ProcessMessages();
    if (machine_.system.TickCount() >= deadline) End(uninstaller_exit::kRefused);
  }
}

// The load of UninstQuestion; it returns early for the first instance, which
// needs only the switches and the definition file.
void UninstallerStartup::LoadQuestion() {
  state_.folders = SetUpUninstallerFolders(machine_, services_);
  state_.RegistryView =
      services_.os.Is64BitWindows() ? platform::RegistryView::Bits32 : platform::RegistryView::Default;
  state_.LanguageBase = ChooseUninstallerLanguage(machine_, state_.facts);
  services_.os.Detect();
  if (state_.switches.UninstallSettingsFile.empty()) NoDefinitionPath();
  ReadDefinition();
  if (state_.switches.Help)
    parts_.windows.ShowHelp(kUninstallerHelpCaption,
                        UninstallerHelpText(state_.VersionMajor, state_.VersionMinor, state_.facts.NAME));
  if (state_.switches.Help) End(uninstaller_exit::kDone);
  if (state_.RelaunchPending) return;
  const bool install64 = state_.facts.Mode64Bit == 1 || state_.facts.Mode64Bit == 2;
  if (install64 && services_.os.Is64BitWindows()) state_.RegistryView = platform::RegistryView::Bits64;
  state_.folders.ProgramFiles =
      ProgramFilesOfInstall(machine_, services_, state_.folders.ProgramFiles, state_.facts.Mode64Bit);
  state_.LanguageBase = ChooseUninstallerLanguage(machine_, state_.facts);
  Check64BitWindows(state_, services_, parts_.windows);
  CheckAccounts(state_, machine_, services_, parts_);
  SetQuestionTexts();
}

// Started without a definition file, the uninstaller only says what it is for.
void UninstallerStartup::NoDefinitionPath() {
  if (state_.switches.AutoUninstallMode) End(uninstaller_exit::kRefused);
  state_.TheCaptionLine = L"Tovak Setup Uninstall Module.  " + parts_.windows.Text(state_.LanguageBase, 18);
  parts_.windows.ShowNotice(L"Tovak Setup v" + std::to_wstring(state_.VersionMajor) + L"." +
                            std::to_wstring(state_.VersionMinor) + L" Uninstall Module",
                        state_.TheCaptionLine);
  ScheduleOwnExecutableDeletion(state_, machine_, services_);
  End(uninstaller_exit::kDone);
}

void UninstallerStartup::ReadDefinition() {
  std::wstring& path = state_.switches.UninstallSettingsFile;
  path = Unquoted(path);
  RefuseDefinition(RefuseUnprotectedDefinition(state_, machine_, services_));
  const DefinitionLoad load = parts_.session->Load(path, state_.facts);
  if (load == DefinitionLoad::Loaded) return RefuseDefinition(RefuseUnlistedDefinition(state_, machine_, services_));
  RefuseDefinition(load == DefinitionLoad::SectionsMissing ? kSectionsMissingText : kInformationMissingText);
}

// A definition file that cannot be used ends the uninstaller: a notice, or in
// auto mode the refusal code. Nothing when there is no reason.
void UninstallerStartup::RefuseDefinition(const std::wstring& why) {
  if (!why.empty()) EndWithNotice(state_, parts_.windows, parts_.windows.Text(state_.LanguageBase, 8), why, Failed());
}

void UninstallerStartup::SetQuestionTexts() {
  const WindowsVersion& version = services_.os.Version();
  state_.LanguageBase = parts_.windows.UseLook(
      {state_.LanguageBase, static_cast<int>(version.major), static_cast<int>(version.minor), false, state_.facts.UNINSTDIAG});
  const int base = state_.LanguageBase;
  const std::wstring product = state_.facts.NAME + state_.facts.VERSION;
  question_.caption = parts_.windows.Text(base, 1) + L" " + product;
  question_.label = base == 100 ? L"Are you sure you want to remove " + product + L" from your computer?"
                                : parts_.windows.Text(base, 2);
  question_.yes = parts_.windows.Text(base, 3);
  question_.no = parts_.windows.Text(base, 4);
  question_.languageBase = base;
}

// Yes runs the uninstall; No (or closing the window) leaves everything as it
// was, the definition file hidden and read-only again.
void UninstallerStartup::Ask() {
  if (parts_.windows.AskQuestion(question_)) {
    if (parts_.session->Run(state_))
      EndWithNotice(state_, parts_.windows, parts_.windows.Text(state_.LanguageBase, 8),
                    parts_.windows.Text(state_.LanguageBase, 17), uninstaller_exit::kDone);
    End(uninstaller_exit::kDone);
  }
  services_.files.SetAttributes(state_.switches.UninstallSettingsFile, platform::kAttrHidden | platform::kAttrReadOnly);
  ScheduleOwnExecutableDeletion(state_, machine_, services_);
  End(uninstaller_exit::kDone);
}

}  // namespace

int RunUninstaller(platform::Machine& machine, Services& services, UninstallerParts& parts,
                   const UninstallerBuiltInVersion& builtIn) {
  return UninstallerStartup(machine, services, parts, builtIn).Run();
}

// Only the copy: the first instance is the program's installed uninstaller.
void ScheduleOwnExecutableDeletion(UninstallerState& state, platform::Machine& machine, Services& services) {
  if (!state.switches.TempCopy || state.KeepOwnExecutable || state.OwnPath.empty()) return;
  const uint32_t platformId = services.os.Version().platformId;
  RegisterRestartDelete(machine, services, platformId, state.OwnPath);
  const PathParts folder = SplitFolderAndName(state.OwnFolder);
  if (ToUpper(folder.name).rfind(ToUpper(kUninstallerRunFolderPrefix), 0) == 0 &&
      ToUpper(StripTrailingBackslash(folder.folder)) == ToUpper(state.folders.Temp))
    RegisterRestartDelete(machine, services, platformId, state.OwnFolder);
}

}  // namespace tovak
