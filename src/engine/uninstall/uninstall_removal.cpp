// Programs to run, the items left to later uninstallers, and the registry
// statements. The file entries are in uninstall_file_removal.cpp.
#include "engine/uninstall/uninstall_removal.h"

#include "core/command_line.h"
#include "core/registry_value.h"
#include "core/text_case.h"
#include "core/text_helpers.h"
#include "core/version_spec.h"
#include "engine/registry_key_path.h"
#include "engine/registry_statements.h"

namespace tovak {

const wchar_t kInstalledProgramsKey[] = L"SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\UNINSTALL";

namespace {

using platform::RegistryKey;
using platform::RegistryRoot;
using platform::RegistryView;

constexpr std::size_t npos = std::wstring::npos;

// ---- programs ----

std::wstring Unquoted(const std::wstring& text) {
  if (text.size() >= 2 && text.front() == L'"' && text.back() == L'"') return text.substr(1, text.size() - 2);
  return text;
}

// The uninstaller of a patch or part runs as the running copy, with the rest of its command line.
ProgramAndArguments RedirectedCommand(const std::wstring& command, const std::wstring& runningCopy) {
  std::size_t exe = ToUpper(command).find(L".EXE");
  std::wstring rest = exe == npos ? std::wstring() : command.substr(exe + 4);
  if (!rest.empty() && rest.front() == L'"') rest.erase(0, 1);  // the quote that closed the old program
  return {runningCopy, TrimBlanks(TrimBlanks(rest) + L" /PP /RUNFROMUN")};
}

// Started through the shell, console programs hidden; a program waited for
// that asks for a restart with 3010 raises the restart state.
platform::SysError LaunchOne(UninstallRunState& state, ProgramLauncher& launcher, const RunProgramItem& item,
                             const ProgramAndArguments& pa) {
  LaunchRequest request;
  request.program = L"\"" + pa.program + L"\"";
  request.arguments = pa.arguments;
  request.wait = item.wait;
  const LaunchResult result = launcher.Launch(request);
  if (!result.started) return result.error != platform::kOk ? result.error : platform::kErrorAccessDenied;
  if (item.wait) RaiseRestartStateFor(result.wait.exitCode, state.RestartState);
  return platform::kOk;
}

platform::SysError StartOne(UninstallRunState& state, Services& services, DesktopUser* actingUser,
                            const RunProgramItem& item, const ProgramAndArguments& pa) {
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

// ---- registry ----

RegistryView StatementViewOf(const UninstallRunState& state, Services& services, const RegistryStatement& s) {
  return StatementView(s.View, state.Bits64Mode == 1 ? 64 : 32, services.os.Is64BitWindows());
}

RegistryView InstallView(const UninstallRunState& state, Services& services) {
  return StatementView(0, state.Bits64Mode == 1 || state.Bits64Mode == 2 ? 64 : 32, services.os.Is64BitWindows());
}

// Runs `op` on the statement's key, in `view`, for the right user.
template <typename Op>
void OnKey(UninstallRunState& state, Services& services, DesktopUser* actingUser, const RegistryStatement& s,
           RegistryView view, Op op) {
  const RootedKey rooted = SplitRegistryRoot(s.Key);
  if (rooted.root == RegistryRoot::ClassesRoot) state.ShellRefreshNeeded = true;
  NoRunLog quiet;  // the uninstaller's log does not tell when it acts for the user
  CurrentUserHive hive(actingUser, rooted.root, quiet);
  if (!hive.Open()) {
    services.log.Line(L" - Skipped (the desktop user's registry could not be opened): " + s.StatementText);
    return;
  }
  const platform::SysError error = op(RegistryKey{rooted.root, rooted.path, view});
  if (error != platform::kOk)
    services.log.Line(L" - Failed (Error #" + std::to_wstring(error) + L"): " + s.StatementText);
}

// Whether the current value meets the statement's "<IF>" condition.
bool ConditionHolds(platform::Registry& registry, const RegistryStatement& s, const RegistryKey& key) {
  if (!s.Condition) return true;
  return CurrentDataMatches(ReadCurrentValue(registry, key, s.ValueName), *s.Condition, s.ValueType == L"DWORD", false);
}

}  // namespace

void RunUninstallPrograms(UninstallRunState& state, Services& services, DesktopUser* actingUser,
                          const std::vector<RunProgramItem>& programs, const std::wstring& runningCopy) {
  for (const RunProgramItem& item : programs) {
    ProgramAndArguments pa;
    if (ToUpper(item.command).find(L"TOVAKUN") != npos && !runningCopy.empty()) {
      pa = RedirectedCommand(item.command, runningCopy);
    } else {
      pa = SplitProgramAndArguments(item.command);
      pa.program = Unquoted(pa.program);
    }
    const platform::SysError error = StartOne(state, services, actingUser, item, pa);
    if (error != platform::kOk) {
      services.log.Line(L" - Failed (Error #" + std::to_wstring(error) + L"): " + item.command);
      continue;
    }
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

void CreateUninstallKeys(UninstallRunState& state, platform::Machine& machine, Services& services,
                         DesktopUser* actingUser, const std::vector<RegistryStatement>& statements) {
  for (const RegistryStatement& s : statements)
    OnKey(state, services, actingUser, s, StatementViewOf(state, services, s), [&](const RegistryKey& key) {
      bool created = false;
      return machine.registry.CreateKey(key, created);
    });
}

void SetUninstallValues(UninstallRunState& state, platform::Machine& machine, Services& services,
                        DesktopUser* actingUser, const std::vector<RegistryStatement>& statements) {
  for (const RegistryStatement& s : statements) {
    RegistryValue value;
    if (!ValueToWrite(services.files, s, value)) continue;
    OnKey(state, services, actingUser, s, StatementViewOf(state, services, s), [&](const RegistryKey& key) {
      if (!ConditionHolds(machine.registry, s, key)) return platform::kOk;
      return machine.registry.SetValue(key, s.ValueName, value);
    });
  }
}

void DeleteUninstallValues(UninstallRunState& state, platform::Machine& machine, Services& services,
                           DesktopUser* actingUser, const std::vector<RegistryStatement>& statements) {
  for (const RegistryStatement& s : statements)
    OnKey(state, services, actingUser, s, StatementViewOf(state, services, s),
          [&](const RegistryKey& key) { return machine.registry.DeleteValue(key, s.ValueName); });
}

void DeleteUninstallKeys(UninstallRunState& state, platform::Machine& machine, Services& services,
                         DesktopUser* actingUser, const std::vector<RegistryStatement>& statements) {
  for (auto s = statements.rbegin(); s != statements.rend(); ++s) {
    const std::wstring path = SplitRegistryRoot(s->Key).path;
    if (path.empty()) continue;  // a root itself is never deleted
    const std::size_t slash = path.rfind(L'\\');
    const bool ownEntry = slash != npos && EqualsNoCase(path.substr(0, slash), kInstalledProgramsKey);
    if (!ownEntry && state.NoRegistryProcess) continue;
    const RegistryView view = ownEntry ? InstallView(state, services) : StatementViewOf(state, services, *s);
    OnKey(state, services, actingUser, *s, view,
          [&](const RegistryKey& key) { return machine.registry.DeleteKey(key); });
  }
}

void RunUninstallRegistry(UninstallRunState& state, platform::Machine& machine, Services& services,
                          DesktopUser* actingUser, const UninstallRegistryItems& items) {
  if (!state.NoRegistryProcess) {
    CreateUninstallKeys(state, machine, services, actingUser, items.createdKeys);
    SetUninstallValues(state, machine, services, actingUser, items.setValues);
    DeleteUninstallValues(state, machine, services, actingUser, items.deletedValues);
  }
  DeleteUninstallKeys(state, machine, services, actingUser, items.deletedKeys);
}

}  // namespace tovak
