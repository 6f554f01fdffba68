// Programs to run, the items left to later uninstallers, and the registry
// statements. The file entries are in uninstall_file_removal.cpp.
#include "engine/uninstall/uninstall_removal.h"

#include "core/command_line.h"
#include "core/registry_value.h"
#include "core/text_case.h"
#include "core/text_helpers.h"
#include "core/version_spec.h"
#include "engine/registry_key_path.h"
#include "engine/registry_undo.h"

namespace tovak {


namespace {

using platform::RegistryKey;
using platform::RegistryRoot;
using platform::RegistryView;

constexpr std::size_t npos = std::wstring::npos;

// ---- programs ----

std::wstring Unquoted(const std::wstring& text) {
  // Strips one pair of quotes only when both ends carry one, so `"C:\A B\x.exe"` becomes `C:\A
  // B\x.exe`, while a lone `"` or a half-quoted path is returned unchanged.
  if (text.size() >= 2 && text.front() == L'"' && text.back() == L'"') return text.substr(1, text.size() - 2);
  return text;
}

// The uninstaller of a patch or part runs as the running copy, with the rest of its command line.
ProgramAndArguments RedirectedCommand(const std::wstring& command, const std::wstring& runningCopy) {
  // The search runs on an upper-case copy of the same length, so the index of ".exe" in any case
  // also holds in `command`; the first match is used.
  std::size_t exe = ToUpper(command).find(L".EXE");
  // For `"C:\P\tovakun.exe" /X`, rest is `" /X`, the quote is dropped, and the arguments become
  // "/X /PP /RUNFROMUN". With no ".EXE", they become just "/PP /RUNFROMUN".
  std::wstring rest = exe == npos ? std::wstring() : command.substr(exe + 4);
  if (!rest.empty() && rest.front() == L'"') rest.erase(0, 1);  // the quote that closed the old program
  return {runningCopy, TrimBlanks(TrimBlanks(rest) + L" /PP /RUNFROMUN")};
}

// Started through the shell, console programs hidden; a program waited for
// that asks for a restart with 3010 raises the restart state.
platform::SysError LaunchOne(UninstallRunState& state, ProgramLauncher& launcher, const RunProgramItem& item,
                             const ProgramAndArguments& pa) {
  LaunchRequest request;
  // The program is quoted so that a path with blanks stays one token for the shell.
  request.program = L"\"" + pa.program + L"\"";
  request.arguments = pa.arguments;
  request.wait = item.wait;
  const LaunchResult result = launcher.Launch(request);
  // A launch that fails without an error code still reports a failure (access denied), so callers
  // never see kOk for a program that did not start.
  if (!result.started) return result.error != platform::kOk ? result.error : platform::kErrorAccessDenied;
  // The exit code exists only when the program was waited for, so only then can a 3010 raise the
  // restart state.
  if (item.wait) RaiseRestartStateFor(result.wait.exitCode, state.RestartState);
  return platform::kOk;
}

platform::SysError StartOne(UninstallRunState& state, Services& services, DesktopUser* actingUser,
                            const RunProgramItem& item, const ProgramAndArguments& pa) {
  // Non-admin items run through the acting user, in the program's own folder (empty when the path
  // has no backslash).
  if (item.runAsNonAdmin && actingUser) {
    const std::size_t slash = pa.program.rfind(L'\\');
    const std::wstring folder = slash == npos ? std::wstring() : pa.program.substr(0, slash);
    const platform::SysError error = actingUser->StartProgram(pa.program, pa.arguments, folder, item.wait);
    if (error == platform::kOk && item.wait) RaiseRestartStateFor(actingUser->LastExitCode(), state.RestartState);
    return error;
  }
  return LaunchOne(state, services.launcher, item, pa);
}

void RecordNotDone(UninstallRunState& state, Services& services, std::size_t count, const std::wstring& what) {
  if (count == 0) return;
  const std::wstring text = what + L" left as they are (" + std::to_wstring(count) +
                            L"): this uninstaller does not carry them out.";
  state.NotDone.push_back(text);
  services.log.Line(L" - " + text);
}

}  // namespace

void RunUninstallPrograms(UninstallRunState& state, Services& services, DesktopUser* actingUser,
                          const std::vector<RunProgramItem>& programs, const std::wstring& runningCopy) {
  for (const RunProgramItem& item : programs) {
    ProgramAndArguments pa;
    // Any command naming an uninstaller is redirected, but only when a running copy is known;
    // otherwise the command is split and its program unquoted.
    if (ToUpper(item.command).find(L"TOVAKUN") != npos && !runningCopy.empty()) {
      pa = RedirectedCommand(item.command, runningCopy);
    } else {
      pa = SplitProgramAndArguments(item.command);
      pa.program = Unquoted(pa.program);
    }
    const platform::SysError error = StartOne(state, services, actingUser, item, pa);
    if (error != platform::kOk) {
      // A failed start is logged and skipped and sets no grace.
      services.log.Line(L" - Failed (Error #" + std::to_wstring(error) + L"): " + item.command);
      continue;
    }
    // A program left running raises ProcessClosingGrace, so the process-closing phase waits once
    // before ending programs.
    if (!item.wait) state.ProcessClosingGrace = true;
  }
}

void RunUninstallTaskItems(UninstallRunState& state, Services& services, const std::vector<TaskItem>& tasks) {
  RecordNotDone(state, services, tasks.size(), L"Task Scheduler items");
}

void RunUninstallAclLines(UninstallRunState& state, Services& services,
                          const std::vector<UninstallAclLine>& lines) {
  RecordNotDone(state, services, lines.size(), L"Permission changes");
}

void UndoPrivilegeChanges(UninstallRunState& state, Services& services,
                          const std::vector<ModifyRightsItem>& changes) {
  RecordNotDone(state, services, changes.size(), L"Account right changes");
}

void RunUninstallRegistry(UninstallRunState& state, platform::Machine& machine, Services& services,
                          DesktopUser* actingUser, const UninstallRegistryItems& items) {
  RegistryUndoRules rules;
  // Bits64Mode 1 gives 64-bit defaults; modes 1 and 2 give 64-bit entries; every other mode gives
  // 32.
  rules.defaultBits = state.Bits64Mode == 1 ? 64 : 32;
  rules.entryBits = state.Bits64Mode == 1 || state.Bits64Mode == 2 ? 64 : 32;
  rules.entryOnly = state.NoRegistryProcess;
  // The shell is refreshed only when the undo reports a change.
  if (RunRegistryUndo(items, rules, machine, services, actingUser)) state.ShellRefreshNeeded = true;
}

}  // namespace tovak
