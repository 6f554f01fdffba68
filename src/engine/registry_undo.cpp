#include "engine/registry_undo.h"

#include "core/registry_value.h"
#include "core/text_case.h"
#include "engine/registry_key_path.h"
#include "engine/registry_statements.h"

namespace tovak {

const wchar_t kInstalledProgramsKey[] = L"SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\UNINSTALL";

namespace {

using platform::RegistryKey;
using platform::RegistryRoot;
using platform::RegistryView;
constexpr std::size_t npos = std::wstring::npos;

class Undo {
 public:
  Undo(const RegistryUndoRules& rules, platform::Machine& machine, Services& services, DesktopUser* actingUser)
      : rules_(rules), machine_(machine), services_(services), actingUser_(actingUser) {}

  void CreateKeys(const std::vector<RegistryStatement>& statements) {
    for (const RegistryStatement& s : statements)
      OnKey(s, ViewOf(s), [&](const RegistryKey& key) {
        bool created = false;
        return machine_.registry.CreateKey(key, created);
      });
  }

  void SetValues(const std::vector<RegistryStatement>& statements) {
    for (const RegistryStatement& s : statements) {
      RegistryValue value;
      if (!ValueToWrite(services_.files, s, value)) continue;
      OnKey(s, ViewOf(s), [&](const RegistryKey& key) {
        if (!ConditionHolds(s, key)) return platform::kOk;
        return machine_.registry.SetValue(key, s.ValueName, value);
      });
    }
  }

  void DeleteValues(const std::vector<RegistryStatement>& statements) {
    for (const RegistryStatement& s : statements)
      OnKey(s, ViewOf(s), [&](const RegistryKey& key) { return machine_.registry.DeleteValue(key, s.ValueName); });
  }

  void DeleteKeys(const std::vector<RegistryStatement>& statements) {
    for (auto s = statements.rbegin(); s != statements.rend(); ++s) {
      const std::wstring path = SplitRegistryRoot(s->Key).path;
      if (path.empty()) continue;  // a root itself is never deleted
      const std::size_t slash = path.rfind(L'\\');
      const bool ownEntry = slash != npos && EqualsNoCase(path.substr(0, slash), kInstalledProgramsKey);
      if (!ownEntry && rules_.entryOnly) continue;
      const RegistryView view = ownEntry ? View(0, rules_.entryBits) : ViewOf(*s);
      OnKey(*s, view, [&](const RegistryKey& key) { return machine_.registry.DeleteKey(key); });
    }
  }

  bool ClassesTouched() const { return classesTouched_; }

 private:
  RegistryView View(int own, int fallback) { return StatementView(own, fallback, services_.os.Is64BitWindows()); }
  RegistryView ViewOf(const RegistryStatement& s) { return View(s.View, rules_.defaultBits); }

  // Whether the current value meets the line's "<IF>" condition.
  bool ConditionHolds(const RegistryStatement& s, const RegistryKey& key) {
    if (!s.Condition) return true;
    return CurrentDataMatches(ReadCurrentValue(machine_.registry, key, s.ValueName), *s.Condition,
                              s.ValueType == L"DWORD", false);
  }

  // Runs `op` on the line's key, in `view`, for the right user.
  template <typename Op>
  void OnKey(const RegistryStatement& s, RegistryView view, Op op) {
    const RootedKey rooted = SplitRegistryRoot(s.Key);
    if (rooted.root == RegistryRoot::ClassesRoot) classesTouched_ = true;
    NoRunLog quiet;  // acting for the user is not worth a line here
    CurrentUserHive hive(actingUser_, rooted.root, quiet);
    if (!hive.Open()) {
      services_.log.Line(L" - Skipped (the desktop user's registry could not be opened): " + s.StatementText);
      return;
    }
    const platform::SysError error = op(RegistryKey{rooted.root, rooted.path, view});
    if (error != platform::kOk)
      services_.log.Line(L" - Failed (Error #" + std::to_wstring(error) + L"): " + s.StatementText);
  }

  const RegistryUndoRules& rules_;
  platform::Machine& machine_;
  Services& services_;
  DesktopUser* actingUser_;
  bool classesTouched_ = false;
};

}  // namespace

bool RunRegistryUndo(const UninstallRegistryItems& items, const RegistryUndoRules& rules, platform::Machine& machine,
                     Services& services, DesktopUser* actingUser) {
  Undo undo(rules, machine, services, actingUser);
  if (!rules.entryOnly) {
    undo.CreateKeys(items.createdKeys);
    undo.SetValues(items.setValues);
    undo.DeleteValues(items.deletedValues);
  }
  undo.DeleteKeys(items.deletedKeys);
  return undo.ClassesTouched();
}

}  // namespace tovak
