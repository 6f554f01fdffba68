/*
 * Applies the package's registry statements in four passes: value deletions, key deletions, key
 * creations, then value settings. Each statement is logged with its view and outcome, and the
 * lines that undo it are appended to UninstallRegistryStatements. RegistryPhase remembers the keys
 * and values it deleted, so a later creation or setting of the same item adds no undo line beside
 * the deletion's restore line. PrepareAccessTrustedLocations only appends generated CreateKey and
 * SetValue statements, so it must run before ProcessRegistry carries them out with the package's
 * own.
 */
#include "engine/install/registry_phase.h"

#include <set>
#include <vector>

#include "core/macros.h"
#include "core/paths.h"
#include "core/text_case.h"
#include "core/text_helpers.h"
#include "engine/registry_key_path.h"
#include "engine/registry_statements.h"

namespace tovak {

// Version strings under which trusted locations are added; AddAll combines each with every root.
const wchar_t* const kAccessTrustedLocationVersions[6] = {L"12.0", L"14.0", L"15.0", L"16.0", L"17.0", L"18.0"};

namespace {

using platform::RegistryKey;
using platform::RegistryRoot;
using platform::RegistryView;
using platform::SysError;

const wchar_t kKeepNote[] =
    L" - Success - Note: This item was specified by the install creator to NOT be removed during uninstall.";

// 64 only for a 64-bit install on 64-bit Windows that asks for 64-bit registry statements.
int DefaultBits(const InstallerState& s, Services& services) {
  // Example: a 64-bit install on 64-bit Windows without PROCESSREGISTRYAS64BIT still defaults to
  // 32.
  return s.INSTALLAS64BIT && services.os.Is64BitWindows() && s.PROCESSREGISTRYAS64BIT ? 64 : 32;
}

std::wstring ViewTag(RegistryView view) { return view == RegistryView::Bits64 ? L"[64BIT]" : L"[32BIT]"; }

// The levels of a key path, outermost first: "A", "A\B", "A\B\C".
std::vector<std::wstring> KeyLevels(const std::wstring& path) {
  // Empty parts are dropped, so "A\\\\B\\" gives "A" and "A\\B", and an empty path gives no
  // levels.
  std::vector<std::wstring> levels;
  for (const std::wstring& name : SplitText(path, L'\\', SplitKeep::NonEmpty))
    levels.push_back(levels.empty() ? name : levels.back() + L"\\" + name);
  return levels;
}

// One key as a set of this run tells keys apart: its place and its view.
std::wstring KeyId(const RegistryKey& key) {
  // Paths differing only in case or in doubled or trailing backslashes give the same id, as long
  // as root and view match.
  const std::vector<std::wstring> levels = KeyLevels(key.path);
  return std::to_wstring(static_cast<int>(key.view)) + L"|" + RegistryRootName(key.root) + L"\\" +
         ToUpper(levels.empty() ? std::wstring() : levels.back());
}

// Where one statement runs.
struct Target {
  RegistryKey key;
  std::wstring viewTag;  // "[64BIT]" or "[32BIT]"
  std::wstring keyText;  // the root's name and the path
};

// What a statement did: the result line, a further note, the undo lines.
struct Outcome {
  std::wstring result;
  std::wstring note;
  std::vector<std::wstring> undo;
};

// No undo lines, so a failed statement leaves nothing for the uninstaller.
Outcome Failed(long long code) { return {L" - Failed (Error #" + std::to_wstring(code) + L")", L"", {}}; }

// A success and its undo lines; "[KEEP]" drops them, except the line that
// puts back a value the statement replaced.
Outcome Succeeded(const RegistryStatement& s, std::vector<std::wstring> undo, bool restoresReplacedValue) {
  // A kept statement that replaced an existing value still records its restore line; only SetValue
  // passes true.
  if (s.Keep && !restoresReplacedValue) return {kKeepNote, L"", {}};
  return {L" - Success", L"", std::move(undo)};
}

// A change to a value whose earlier type no undo line can carry: it stays.
Outcome Unrestorable(const RegistryStatement& s, const CurrentValue& old) {
  if (s.Keep) return {kKeepNote, L"", {}};
  return {L" - Success",
          L" - Note: The earlier value was of registry type " + std::to_wstring(old.type) +
              L", which the uninstaller cannot restore: this change will not be undone during uninstall.",
          {}};
}

std::wstring RestoreLine(const Target& t, const std::wstring& name, const CurrentValue& old) {
  // The old text is written back with "<TYPE>DWORD" added only when it was a number.
  return L"SETKEYVALUE:" + t.viewTag + t.keyText + L"<VALUE>" + name + L"<TO>" + old.text +
         (old.kind == CurrentValue::Number ? L"<TYPE>DWORD" : L"");
}

// The statement as the log names it before it runs.
std::wstring LoggedText(const RegistryStatement& s) {
  // SetValue statements are logged by their original text; the others are rebuilt from their key
  // and value name.
  switch (s.Kind) {
    case RegistryStatementKind::DeleteKey: return L"DELETEKEY:" + s.Key;
    case RegistryStatementKind::DeleteValue: return L"DELETEVALUE:" + s.Key + L"<VALUE>" + s.ValueName;
    case RegistryStatementKind::CreateKey: return L"CREATEKEY:" + s.Key;
    case RegistryStatementKind::SetValue: break;
  }
  return s.StatementText;
}

class RegistryPhase {
 public:
  RegistryPhase(InstallerState& state, platform::Machine& machine, Services& services, DesktopUser* desktopUser)
      : state_(state),
        registry_(machine.registry),
        services_(services),
        user_(state.ImpersonateUser ? desktopUser : nullptr),
        defaultBits_(DefaultBits(state, services)) {}

  void Run() {
    Line(L" - BEGIN Processing Registry");
    Line(defaultBits_ == 64 ? L" - Processing Registry as 64-Bit" : L" - Processing Registry as 32-Bit");
    // Deletions run first, so the deleted sets are filled by the time CreateKey and SetValue
    // consult them.
    SubPhase(L"DeleteValue", state_.DeleteValueStatements, &RegistryPhase::DeleteValue);
    SubPhase(L"DeleteKey", state_.DeleteKeyStatements, &RegistryPhase::DeleteKey);
    SubPhase(L"CreateKey", state_.CreateKeyStatements, &RegistryPhase::CreateKey);
    SubPhase(L"SetKeyValue", state_.SetValueStatements, &RegistryPhase::SetValue);
    Line(L" - END Processing Registry");
  }

 private:
  using Operation = Outcome (RegistryPhase::*)(const RegistryStatement&, const Target&);

  void Line(const std::wstring& text) { services_.log.Line(text); }

  void SubPhase(const std::wstring& name, const std::vector<RegistryStatement>& statements, Operation op) {
    Line(L" - BEGIN Processing Registry " + name + L" Statements");
    for (const RegistryStatement& s : statements) Carry(s, op);
    Line(L" - END Processing Registry " + name + L" Statements");
  }

  Target TargetOf(const RegistryStatement& s) const {
    const RootedKey rooted = SplitRegistryRoot(s.Key);
    Target t;
    // StatementView combines the statement's own view with the default bits and whether Windows is
    // 64-bit.
    t.key = {rooted.root, rooted.path, StatementView(s.View, defaultBits_, services_.os.Is64BitWindows())};
    t.viewTag = ViewTag(t.key.view);
    t.keyText = RegistryRootName(rooted.root) + (rooted.path.empty() ? L"" : L"\\" + rooted.path);
    return t;
  }

  void Carry(const RegistryStatement& s, Operation op) {
    const Target t = TargetOf(s);
    Line(L" - " + LoggedText(s) +
         (t.key.view == RegistryView::Bits64 ? L" [64-bit registry]" : L" [32-bit registry]"));
    // Any statement on the classes root asks for a shell refresh, whatever its outcome.
    if (t.key.root == RegistryRoot::ClassesRoot) state_.ShellRefreshNeeded = true;
    Outcome outcome;
    {
      // The hive is opened for the statement's root and released at the end of the block, before
      // logging; when it cannot be opened the operation never runs.
      CurrentUserHive hive(user_, t.key.root, services_.log);
      outcome = hive.Open() ? (this->*op)(s, t)
                            : Outcome{L" - Failed (the desktop user's registry could not be opened)", L"", {}};
    }
    Line(outcome.result);
    if (!outcome.note.empty()) Line(outcome.note);
    // Undo lines are appended in statement order.
    for (std::wstring& line : outcome.undo) state_.UninstallRegistryStatements.push_back(std::move(line));
  }

  Outcome DeleteValue(const RegistryStatement& s, const Target& t) {
    // Read before deleting, so the restore line can carry the old data.
    const CurrentValue old = ReadCurrentValue(registry_, t.key, s.ValueName);
    if (SysError e = registry_.DeleteValue(t.key, s.ValueName)) return Failed(e);
    // Recorded only after a successful delete; a later SetValue of the same value then adds no
    // undo line of its own.
    deletedValues_.insert(ValueId(t, s.ValueName));
    if (old.Exists() && !old.Readable()) return Unrestorable(s, old);
    return Succeeded(s, {RestoreLine(t, s.ValueName, old)}, false);
  }

  Outcome DeleteKey(const RegistryStatement& s, const Target& t) {
    // An empty path would name the root itself, so it is refused as access denied.
    if (KeyLevels(t.key.path).empty()) return Failed(platform::kErrorAccessDenied);  // never a root itself
    if (SysError e = registry_.DeleteKey(t.key)) return Failed(e);
    deletedKeys_.insert(KeyId(t.key));
    return Succeeded(s, {L"CREATEKEY:" + t.viewTag + t.keyText}, false);
  }

  Outcome CreateKey(const RegistryStatement& s, const Target& t) {
    const std::vector<std::wstring> levels = KeyLevels(t.key.path);
    std::size_t first = 0;
    // Stops at the first level whose OpenKey reports file-not-found; other errors count as
    // existing. Example: with "A" present and "A\\B" missing, first is 1, and the undo lines cover
    // "A\\B" and "A\\B\\C".
    while (first < levels.size() && registry_.OpenKey(Level(t, levels[first])) != platform::kErrorFileNotFound)
      ++first;
    // When every level opens, nothing is created and the statement fails without undo lines.
    if (first == levels.size()) return {L" - Failed (key already exists)", L"", {}};
    bool created = false;
    if (SysError e = registry_.CreateKey(t.key, created)) return Failed(e);
    std::vector<std::wstring> undo;
    for (std::size_t i = first; i < levels.size(); ++i) {
      // A level this install deleted keeps only its deletion's line, which brings it back.
      if (deletedKeys_.count(KeyId(Level(t, levels[i])))) continue;
      undo.push_back(L"DELETEKEY:" + t.viewTag + RegistryRootName(t.key.root) + L"\\" + levels[i]);
    }
    return Succeeded(s, std::move(undo), false);
  }

  Outcome SetValue(const RegistryStatement& s, const Target& t) {
    RegistryValue value;
    // The value is built before anything is read, so an unknown type fails without touching the
    // registry.
    if (!ValueToWrite(services_.files, s, value)) return {L" - Failed (unknown value type " + s.ValueType + L")", L"", {}};
    const CurrentValue old = ReadCurrentValue(registry_, t.key, s.ValueName);
    // A condition that does not hold is logged as error -1, and nothing is written.
    if (!ConditionHolds(s, old)) return Failed(-1);
    if (SysError e = registry_.SetValue(t.key, s.ValueName, value)) return Failed(e);
    // A value this install deleted keeps only its deletion's line, which brings the original back.
    if (deletedValues_.count(ValueId(t, s.ValueName))) return Succeeded(s, {}, false);
    // A value that did not exist before is undone by deleting it.
    if (!old.Exists()) return Succeeded(s, {L"DELETEVALUE:" + t.viewTag + t.keyText + L"<VALUE>" + s.ValueName}, false);
    if (!old.Readable()) return Unrestorable(s, old);
    return Succeeded(s, {RestoreLine(t, s.ValueName, old)}, true);
  }

  // "<NOTEXIST>" wants no value, "<EXIST>" any value, another condition data
  // that holds it. "<UPGRADEPATH>" stands for the older version's folder when
  // there is one; a condition that names that folder (or, without an older
  // version, any condition) compares text without regard to case.
  bool ConditionHolds(const RegistryStatement& s, const CurrentValue& old) const {
    if (!s.Condition) return true;
    const std::wstring oldFolder = ToUpper(state_.OldVersionFolder);
    std::wstring condition = ToUpper(*s.Condition);
    // Both sides are upper case, so the folder matches the condition text whatever its case.
    if (!oldFolder.empty()) condition = ReplaceMacro(condition, L"<UPGRADEPATH>", oldFolder);
    if (!old.Exists()) return condition == L"<NOTEXIST>";
    // An existing value meets "<EXIST>" and never "<NOTEXIST>".
    if (condition == L"<EXIST>" || condition == L"<NOTEXIST>") return condition == L"<EXIST>";
    // Example: without an older version any non-empty condition is a path condition; with
    // OldVersionFolder "C:\\OLD", only a condition containing "C:\\OLD" is.
    const bool pathCondition = oldFolder.empty() ? !condition.empty() : Contains(condition, oldFolder);
    return CurrentDataMatches(old, condition, s.ValueType == L"DWORD", pathCondition);
  }

  static RegistryKey Level(const Target& t, const std::wstring& path) { return {t.key.root, path, t.key.view}; }
  static std::wstring ValueId(const Target& t, const std::wstring& name) { return KeyId(t.key) + L"|" + ToUpper(name); }

  InstallerState& state_;
  platform::Registry& registry_;
  Services& services_;
  DesktopUser* user_;
  const int defaultBits_;
  // Ids from KeyId and ValueId of what this run deleted; they last for one Run only.
  std::set<std::wstring> deletedValues_, deletedKeys_;
};

// ---- Access trusted locations ----

// One root of the trusted locations and the view its statements run in.
struct AccessRoot {
  RegistryRoot root;
  int bits;
};

// The program folder and, when ACCESSTL names a folder rather than only
// switching the locations on, that folder too.
std::vector<std::wstring> AccessLocations(const InstallerState& s) {
  // The install folder always comes first.
  std::vector<std::wstring> locations{StripTrailingBackslash(s.InstallFolder)};
  const std::wstring named = StripTrailingBackslash(TrimBlanks(s.ACCESSTL));
  // A backslash is what makes ACCESSTL a folder; a value such as "1" only switches the locations
  // on.
  if (named.find(L'\\') != std::wstring::npos) locations.push_back(named);
  return locations;
}

RegistryStatement Generated(RegistryStatementKind kind, const std::wstring& key, int bits) {
  RegistryStatement s;
  s.Kind = kind;
  s.Key = key;
  s.View = bits;
  return s;
}

RegistryStatement GeneratedValue(const std::wstring& key, int bits, const std::wstring& name, const std::wstring& data,
                                 const std::wstring& type) {
  RegistryStatement s = Generated(RegistryStatementKind::SetValue, key, bits);
  s.ValueName = name;
  s.Data = data;
  s.ValueType = type;
  s.StatementText = L"SETKEYVALUE:" + std::wstring(bits == 64 ? L"[64BIT]" : L"[32BIT]") + key + L"<VALUE>" + name +
                    L"<TO>" + data + (type == L"DWORD" ? L"<TYPE>DWORD" : L"");
  return s;
}

class AccessTrustedLocations {
 public:
  AccessTrustedLocations(InstallerState& state, platform::Machine& machine, Services& services, DesktopUser* user)
      : state_(state), machine_(machine), services_(services), user_(state.ImpersonateUser ? user : nullptr) {}

  void AddAll() {
    const bool is64 = services_.os.Is64BitWindows();
    // The current user root is 64-bit only for a 64-bit install on 64-bit Windows. A per-machine
    // install adds the local machine in 32-bit and, on 64-bit Windows, in 64-bit as well.
    std::vector<AccessRoot> roots{{RegistryRoot::CurrentUser, state_.INSTALLAS64BIT && is64 ? 64 : 32}};
    if (state_.installScope == InstallScope::PerMachine) {
      roots.push_back({RegistryRoot::LocalMachine, 32});
      if (is64) roots.push_back({RegistryRoot::LocalMachine, 64});  // 32-bit Windows has the one registry
    }
    const std::vector<std::wstring> locations = AccessLocations(state_);
    for (const wchar_t* version : kAccessTrustedLocationVersions)
      for (const AccessRoot& root : roots) Add(version, root, locations);
  }

 private:
  // Each location in the smallest free "Location" n after the last one used.
  void Add(const std::wstring& version, const AccessRoot& root, const std::vector<std::wstring>& locations) {
    const std::wstring base = L"SOFTWARE\\Microsoft\\Office\\" + version + L"\\Access\\Security\\Trusted Locations";
    const std::wstring rootedBase = RegistryRootName(root.root) + L"\\" + base;
    bool networkAllowed = false;
    int n = 0;
    for (const std::wstring& location : locations) {
      while (Exists(root, base + L"\\Location" + std::to_wstring(n))) ++n;
      const std::wstring key = rootedBase + L"\\Location" + std::to_wstring(n++);
      state_.CreateKeyStatements.push_back(Generated(RegistryStatementKind::CreateKey, key, root.bits));
      // AllowNetworkLocations is set once per root and version, on the first location starting
      // with "\\\\".
      if (!networkAllowed && StartsWith(location, L"\\\\")) {
        networkAllowed = true;
        state_.SetValueStatements.push_back(GeneratedValue(rootedBase, root.bits, L"AllowNetworkLocations", L"1", L"DWORD"));
      }
      // The trailing backslash that AccessLocations stripped is put back on the path.
      state_.SetValueStatements.push_back(GeneratedValue(key, root.bits, L"Path", location + L"\\", L"STRING"));
      state_.SetValueStatements.push_back(
          GeneratedValue(key, root.bits, L"Description", state_.NAME + state_.VERSION, L"STRING"));
      state_.SetValueStatements.push_back(GeneratedValue(key, root.bits, L"AllowSubfolders", L"1", L"DWORD"));
    }
  }

  bool Exists(const AccessRoot& root, const std::wstring& path) {
    // Passing bits as both the view and the default looks in the view the generated statements
    // will use.
    const RegistryKey key{root.root, path, StatementView(root.bits, root.bits, services_.os.Is64BitWindows())};
    CurrentUserHive hive(user_, root.root, services_.log);
    // A hive that cannot be opened counts as no existing key, so that slot number is taken.
    return hive.Open() && machine_.registry.OpenKey(key) != platform::kErrorFileNotFound;
  }

  InstallerState& state_;
  platform::Machine& machine_;
  Services& services_;
  DesktopUser* user_;
};

}  // namespace

void PrepareAccessTrustedLocations(InstallerState& state, platform::Machine& machine, Services& services,
                                   DesktopUser* desktopUser) {
  // An empty ACCESSTL adds no statements and logs nothing.
  if (state.ACCESSTL.empty()) return;
  AccessTrustedLocations(state, machine, services, desktopUser).AddAll();
  services.log.Line(L" - Added Access Trusted Location info for all versions from 2007 and greater to be installed "
                    L"during Registry operations later.");
}

void ProcessRegistry(InstallerState& state, platform::Machine& machine, Services& services,
                     DesktopUser* desktopUser) {
  RegistryPhase(state, machine, services, desktopUser).Run();
}

}  // namespace tovak
