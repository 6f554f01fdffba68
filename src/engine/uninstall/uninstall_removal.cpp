// Programs to run, the items left to later uninstallers, and the registry
// statements. The file entries are in uninstall_file_removal.cpp.
#include "engine/uninstall/uninstall_removal.h"

#include "core/command_line.h"
#include "core/registry_value.h"
#include "core/text_case.h"
#include "core/text_helpers.h"
#include "core/version_spec.h"
#include "engine/registry_key_path.h"

namespace tovak {

const wchar_t kInstalledProgramsKey[] = L"SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\UNINSTALL";

namespace {

using platform::RegistryKey;
using platform::RegistryRoot;
using platform::RegistryView;

constexpr std::size_t npos = std::wstring::npos;

void Log(UninstallMachine& machine, const std::wstring& line) {
  if (machine.log) machine.log(line);
}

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

platform::SysError StartOne(UninstallRunState& state, UninstallMachine& machine, const RunProgramItem& item,
                            const ProgramAndArguments& pa) {
  if (item.runAsNonAdmin && machine.desktopUser) {
    const std::size_t slash = pa.program.rfind(L'\\');
    const std::wstring folder = slash == npos ? std::wstring() : pa.program.substr(0, slash);
    const platform::SysError error = machine.desktopUser->StartProgram(pa.program, pa.arguments, folder, item.wait);
    if (error == platform::kOk && item.wait)
      RaiseRestartStateFor(machine.desktopUser->LastExitCode(), state.RestartState);
    return error;
  }
  if (machine.launcher) return LaunchOne(state, *machine.launcher, item, pa);
  return machine.machine.system.StartProgram(pa.program, pa.arguments, item.wait);
}

void RecordNotDone(UninstallRunState& state, UninstallMachine& machine, std::size_t count, const std::wstring& what) {
  if (count == 0) return;
  const std::wstring text = what + L" left as they are (" + std::to_wstring(count) +
                            L"): this uninstaller does not carry them out.";
  state.NotDone.push_back(text);
  Log(machine, L" - " + text);
}

// ---- registry ----

RegistryView ViewOf(UninstallMachine& machine, int view) {
  if (!machine.os.Is64BitWindows()) return RegistryView::Default;
  return view == 64 ? RegistryView::Bits64 : RegistryView::Bits32;
}

RegistryView StatementView(const UninstallRunState& state, UninstallMachine& machine, const RegistryStatement& s) {
  return ViewOf(machine, s.View != 0 ? s.View : (state.Bits64Mode == 1 ? 64 : 32));
}

RegistryView InstallView(const UninstallRunState& state, UninstallMachine& machine) {
  return ViewOf(machine, state.Bits64Mode == 1 || state.Bits64Mode == 2 ? 64 : 32);
}

// Acting for the desktop user around one statement on HKEY_CURRENT_USER.
class UserHive {
 public:
  UserHive(UninstallMachine& machine, RegistryRoot root)
      : user_(root == RegistryRoot::CurrentUser ? machine.desktopUser : nullptr), open_(!user_ || user_->Begin()) {}
  ~UserHive() {
    if (user_ && open_) user_->End();
  }
  UserHive(const UserHive&) = delete;
  UserHive& operator=(const UserHive&) = delete;
  bool Open() const { return open_; }

 private:
  DesktopUser* user_;
  bool open_;
};

// Runs `op` on the statement's key, in `view`, for the right user.
template <typename Op>
void OnKey(UninstallRunState& state, UninstallMachine& machine, const RegistryStatement& s, RegistryView view, Op op) {
  const RootedKey rooted = SplitRegistryRoot(s.Key);
  if (rooted.root == RegistryRoot::ClassesRoot) state.ShellRefreshNeeded = true;
  UserHive hive(machine, rooted.root);
  if (!hive.Open()) {
    Log(machine, L" - Skipped (the desktop user's registry could not be opened): " + s.StatementText);
    return;
  }
  const platform::SysError error = op(RegistryKey{rooted.root, rooted.path, view});
  if (error != platform::kOk)
    Log(machine, L" - Failed (Error #" + std::to_wstring(error) + L"): " + s.StatementText);
}

// Line `number` (1 for the first) of a text file, trimmed; the last line when the file is shorter.
bool ReadUsingLine(UnicodeFile& files, const std::wstring& path, int number, std::wstring& line) {
  int codePage = 0;
  bool bom = false;
  std::wstring text;
  try {
    text = files.GetContents(path, codePage, -1, bom);
  } catch (const NumberedError&) {
    return false;
  }
  std::size_t start = 0;
  for (int n = 1;; ++n) {
    std::size_t end = text.find(L'\n', start);
    line = text.substr(start, end == npos ? npos : end - start);
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    line = TrimBlanks(line);
    if (n >= number || end == npos) return true;
    start = end + 1;
  }
}

bool HoldsTwoPercents(const std::wstring& text) {
  std::size_t first = text.find(L'%');
  return first != npos && text.find(L'%', first + 1) != npos;
}

// The value a set-value statement writes; false for a type that writes nothing.
bool ValueToWrite(UninstallMachine& machine, const RegistryStatement& s, RegistryValue& value) {
  if (s.ValueType != L"STRING" && s.ValueType != L"DWORD") return false;
  std::wstring data = s.Data, line;
  if (!s.UsingFile.empty() && ReadUsingLine(machine.files, s.UsingFile, s.UsingLine, line)) data = line;
  if (s.ValueType == L"DWORD") value = DwordValue(static_cast<uint32_t>(LeadingNumber(data)));
  else value = TextValue(data, HoldsTwoPercents(data) ? kRegExpandSz : kRegSz);
  return true;
}

// Whether the current value meets the statement's "<IF>" condition.
bool ConditionHolds(UninstallMachine& machine, const RegistryStatement& s, const RegistryKey& key) {
  if (!s.Condition) return true;
  RegistryValue current;
  if (machine.machine.registry.QueryValue(key, s.ValueName, current) != platform::kOk) return false;
  std::wstring text;
  uint32_t number = 0;
  const bool isNumber = ReadRegistryDword(current, number);
  if (isNumber) text = std::to_wstring(number);
  else if (!ReadRegistryText(current, text)) return false;
  const std::wstring& condition = *s.Condition;
  if (s.ValueType == L"DWORD" && isNumber && number == static_cast<uint32_t>(LeadingNumber(condition))) return true;
  return text.find(condition) != npos;
}

}  // namespace

void RunUninstallPrograms(UninstallRunState& state, UninstallMachine& machine,
                          const std::vector<RunProgramItem>& programs, const std::wstring& runningCopy) {
  for (const RunProgramItem& item : programs) {
    ProgramAndArguments pa;
    if (ToUpper(item.command).find(L"TOVAKUN") != npos && !runningCopy.empty()) {
      pa = RedirectedCommand(item.command, runningCopy);
    } else {
      pa = SplitProgramAndArguments(item.command);
      pa.program = Unquoted(pa.program);
    }
    const platform::SysError error = StartOne(state, machine, item, pa);
    if (error != platform::kOk) {
      Log(machine, L" - Failed (Error #" + std::to_wstring(error) + L"): " + item.command);
      continue;
    }
    if (!item.wait) state.ProcessClosingGrace = true;
  }
}

void RunUninstallTaskItems(UninstallRunState& state, UninstallMachine& machine, const std::vector<TaskItem>& tasks) {
  RecordNotDone(state, machine, tasks.size(), L"Task Scheduler items");
}

void RunUninstallAclLines(UninstallRunState& state, UninstallMachine& machine,
                          const std::vector<UninstallAclLine>& lines) {
  RecordNotDone(state, machine, lines.size(), L"Permission changes");
}

void UndoPrivilegeChanges(UninstallRunState& state, UninstallMachine& machine,
                          const std::vector<ModifyRightsItem>& changes) {
  RecordNotDone(state, machine, changes.size(), L"Account right changes");
}

void CreateUninstallKeys(UninstallRunState& state, UninstallMachine& machine,
                         const std::vector<RegistryStatement>& statements) {
  for (const RegistryStatement& s : statements)
    OnKey(state, machine, s, StatementView(state, machine, s), [&](const RegistryKey& key) {
      bool created = false;
      return machine.machine.registry.CreateKey(key, created);
    });
}

void SetUninstallValues(UninstallRunState& state, UninstallMachine& machine,
                        const std::vector<RegistryStatement>& statements) {
  for (const RegistryStatement& s : statements) {
    RegistryValue value;
    if (!ValueToWrite(machine, s, value)) continue;
    OnKey(state, machine, s, StatementView(state, machine, s), [&](const RegistryKey& key) {
      if (!ConditionHolds(machine, s, key)) return platform::kOk;
      return machine.machine.registry.SetValue(key, s.ValueName, value);
    });
  }
}

void DeleteUninstallValues(UninstallRunState& state, UninstallMachine& machine,
                           const std::vector<RegistryStatement>& statements) {
  for (const RegistryStatement& s : statements)
    OnKey(state, machine, s, StatementView(state, machine, s),
          [&](const RegistryKey& key) { return machine.machine.registry.DeleteValue(key, s.ValueName); });
}

void DeleteUninstallKeys(UninstallRunState& state, UninstallMachine& machine,
                         const std::vector<RegistryStatement>& statements) {
  for (auto s = statements.rbegin(); s != statements.rend(); ++s) {
    const std::wstring path = SplitRegistryRoot(s->Key).path;
    if (path.empty()) continue;  // a root itself is never deleted
    const std::size_t slash = path.rfind(L'\\');
    const bool ownEntry = slash != npos && EqualsNoCase(path.substr(0, slash), kInstalledProgramsKey);
    if (!ownEntry && state.NoRegistryProcess) continue;
    const RegistryView view = ownEntry ? InstallView(state, machine) : StatementView(state, machine, *s);
    OnKey(state, machine, *s, view, [&](const RegistryKey& key) { return machine.machine.registry.DeleteKey(key); });
  }
}

void RunUninstallRegistry(UninstallRunState& state, UninstallMachine& machine, const UninstallRegistryItems& items) {
  if (!state.NoRegistryProcess) {
    CreateUninstallKeys(state, machine, items.createdKeys);
    SetUninstallValues(state, machine, items.setValues);
    DeleteUninstallValues(state, machine, items.deletedValues);
  }
  DeleteUninstallKeys(state, machine, items.deletedKeys);
}

}  // namespace tovak
