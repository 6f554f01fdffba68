/*
 * Keeps every key in one map under its full upper-cased path from the root, so lookups ignore case
 * while each Key keeps the name it was first created with. Every public operation starts with
 * Begin, which records the call and may return an injected error. Place then turns root, path and
 * view into stored levels, and Locate, Find or Make work on the map with them. Listing subkeys and
 * checking for them rely on the map's order: all descendants of a key sort together right after
 * its path plus a backslash.
 */
#include "platform/memory/memory_registry.h"

#include "core/text_case.h"
#include "core/text_helpers.h"

namespace tovak::platform {
namespace {

const wchar_t kWow6432Node[] = L"Wow6432Node";

// The map key of the first `count` levels.
std::wstring StoredKey(const std::vector<std::wstring>& levels, std::size_t count) {
  std::wstring joined;
  // Each level is upper-cased and the levels are joined with backslashes; a count beyond the size
  // takes all levels, as HasKey does with SIZE_MAX.
  for (std::size_t i = 0; i < count && i < levels.size(); ++i) joined += (i ? L"\\" : L"") + ToUpper(levels[i]);
  return joined;
}

// The key names of a path; doubled or trailing backslashes name no level.
std::vector<std::wstring> SplitLevels(const std::wstring& path) { return SplitText(path, L'\\', SplitKeep::NonEmpty); }

bool Is(const std::vector<std::wstring>& levels, std::size_t index, const wchar_t* name) {
  return index < levels.size() && EqualsNoCase(levels[index], name);
}

}  // namespace

// These branches exist before any test writes, so keys under them can be opened or created without
// making the roots first.
MemoryRegistry::MemoryRegistry() {
  bool created = false;
  for (const wchar_t* path : {L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes", L"HKEY_LOCAL_MACHINE\\SYSTEM",
                              L"HKEY_CURRENT_USER\\Software", L"HKEY_USERS\\.DEFAULT"})
    Make(SplitLevels(path), created);
}

void MemoryRegistry::SetBitness(MachineBitness bitness) {
  bitness_ = bitness;
  // A 32-bit machine has no Wow6432Node branches; for 64-bit machines both are made here so that
  // redirected keys have a parent.
  if (bitness == MachineBitness::Windows32) return;
  bool created = false;
  Make(SplitLevels(L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node"), created);
  Make(SplitLevels(L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\Wow6432Node"), created);
}

bool MemoryRegistry::HasKey(const std::wstring& storedPath) const {
  return keys_.count(StoredKey(SplitLevels(storedPath), SIZE_MAX)) > 0;
}

void MemoryRegistry::InjectError(RegOp op, const std::wstring& fragment, SysError error, int times) {
  injections_.push_back({op, fragment, error, times});
}

SysError MemoryRegistry::Begin(RegOp op, const RegistryKey& key, const std::wstring& name) {
  // The call is recorded before injections are checked, so calls that fail also appear in Calls().
  calls_.push_back({op, key, name});
  // Injections are tried in the order added and only the first match fires; its count drops and it
  // is removed at zero, so times = 2 fails the next two matching calls.
  for (auto it = injections_.begin(); it != injections_.end(); ++it) {
    if (it->op != op) continue;
    bool hit = it->fragment.empty() || FindNoCase(key.path, it->fragment) != std::wstring::npos ||
               FindNoCase(name, it->fragment) != std::wstring::npos;
    if (!hit) continue;
    SysError e = it->error;
    if (--it->times <= 0) injections_.erase(it);
    return e;
  }
  return kOk;
}

SysError MemoryRegistry::Place(const RegistryKey& key, std::vector<std::wstring>& levels) const {
  // A leading backslash is refused, while doubled or trailing ones are simply dropped by
  // SplitLevels.
  if (!key.path.empty() && key.path[0] == L'\\') return kErrorBadPathname;
  // HKEY_CLASSES_ROOT is placed under HKEY_LOCAL_MACHINE\SOFTWARE\Classes, so both names reach the
  // same keys and the 32-bit view applies to it too.
  levels = key.root == RegistryRoot::ClassesRoot ? SplitLevels(L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes")
                                                 : std::vector<std::wstring>{RegistryRootName(key.root)};
  for (auto& level : SplitLevels(key.path)) levels.push_back(level);
  ApplyView(key.view, levels);
  return kOk;
}

// A 32-bit view on 64-bit Windows sees its own branch of SOFTWARE and of
// SOFTWARE\Classes; a path that names that branch itself is taken as it is.
void MemoryRegistry::ApplyView(RegistryView view, std::vector<std::wstring>& levels) const {
  if (bitness_ == MachineBitness::Windows32) return;
  // With the default view, only a 32-bit process on 64-bit Windows sees the 32-bit branch.
  bool view32 = view == RegistryView::Bits32 ||
                (view == RegistryView::Default && bitness_ == MachineBitness::Windows64Process32);
  if (!view32 || !Is(levels, 0, L"HKEY_LOCAL_MACHINE") || !Is(levels, 1, L"SOFTWARE")) return;
  // For example, in the 32-bit view SOFTWARE\Y becomes SOFTWARE\Wow6432Node\Y and
  // SOFTWARE\Classes\X becomes SOFTWARE\Classes\Wow6432Node\X; other roots pass unchanged.
  std::size_t branch = Is(levels, 2, L"Classes") ? 3 : 2;
  if (Is(levels, branch, kWow6432Node)) return;
  levels.insert(levels.begin() + static_cast<std::ptrdiff_t>(branch), kWow6432Node);
}

SysError MemoryRegistry::Locate(const RegistryKey& key, std::wstring& stored) const {
  std::vector<std::wstring> levels;
  if (SysError e = Place(key, levels)) return e;
  stored = StoredKey(levels, levels.size());
  return keys_.count(stored) ? kOk : kErrorFileNotFound;
}

MemoryRegistry::Key* MemoryRegistry::Find(const RegistryKey& key, SysError& error) {
  std::wstring stored;
  error = Locate(key, stored);
  return error ? nullptr : &keys_.at(stored);
}

bool MemoryRegistry::HasSubkeys(const std::wstring& stored) const {
  // lower_bound on the path plus a backslash lands on the first descendant if there is one, since
  // all keys with that prefix sort together.
  auto it = keys_.lower_bound(stored + L"\\");
  return it != keys_.end() && it->first.compare(0, stored.size() + 1, stored + L"\\") == 0;
}

MemoryRegistry::Key& MemoryRegistry::Make(const std::vector<std::wstring>& levels, bool& created) {
  Key* key = nullptr;
  for (std::size_t n = 1; n <= levels.size(); ++n) {
    // Each level on the way down is created when missing, and existing keys keep their names;
    // created ends up describing only the last level, so it is true exactly when the key itself
    // was new.
    auto inserted = keys_.try_emplace(StoredKey(levels, n), Key{levels[n - 1], {}});
    key = &inserted.first->second;
    created = inserted.second;
  }
  return *key;
}

MemoryRegistry::NamedValue* MemoryRegistry::FindValue(Key& key, const std::wstring& name) {
  // Value names compare without case, and the first match wins.
  for (auto& v : key.values)
    if (EqualsNoCase(v.name, name)) return &v;
  return nullptr;
}

SysError MemoryRegistry::CreateKey(const RegistryKey& key, bool& created) {
  created = false;
  // created is cleared before anything can fail, so a failed call never reports a new key.
  if (SysError e = Begin(RegOp::CreateKey, key)) return e;
  std::vector<std::wstring> levels;
  if (SysError e = Place(key, levels)) return e;
  Make(levels, created);
  return kOk;
}

SysError MemoryRegistry::OpenKey(const RegistryKey& key) {
  if (SysError e = Begin(RegOp::OpenKey, key)) return e;
  SysError error = kOk;
  Find(key, error);
  return error;
}

SysError MemoryRegistry::QueryValue(const RegistryKey& key, const std::wstring& name, RegistryValue& out) {
  if (SysError e = Begin(RegOp::QueryValue, key, name)) return e;
  SysError error = kOk;
  Key* k = Find(key, error);
  if (!k) return error;
  NamedValue* v = FindValue(*k, name);
  if (!v) return kErrorFileNotFound;
  out = v->value;
  return kOk;
}

SysError MemoryRegistry::SetValue(const RegistryKey& key, const std::wstring& name, const RegistryValue& value) {
  if (SysError e = Begin(RegOp::SetValue, key, name)) return e;
  SysError error = kOk;
  Key* k = Find(key, error);
  if (!k) return error;
  if (NamedValue* v = FindValue(*k, name)) {
    v->value = value;
  } else {
    k->values.push_back({name, value});
  }
  return kOk;
}

SysError MemoryRegistry::DeleteValue(const RegistryKey& key, const std::wstring& name) {
  if (SysError e = Begin(RegOp::DeleteValue, key, name)) return e;
  SysError error = kOk;
  Key* k = Find(key, error);
  if (!k) return error;
  NamedValue* v = FindValue(*k, name);
  if (!v) return kErrorFileNotFound;
  // The pointer's offset into the vector gives the erase position; the remaining values keep their
  // order.
  k->values.erase(k->values.begin() + (v - k->values.data()));
  return kOk;
}

// Windows refuses with 5 to delete a key that still has subkeys, as it
// refuses to delete a predefined root.
SysError MemoryRegistry::DeleteKey(const RegistryKey& key) {
  if (SysError e = Begin(RegOp::DeleteKey, key)) return e;
  std::wstring stored;
  if (SysError e = Locate(key, stored)) return e;
  // The check looks at the path as it was passed, so any key given with an empty path counts as a
  // root, whichever root and view it names.
  if (SplitLevels(key.path).empty() || HasSubkeys(stored)) return kErrorAccessDenied;
  keys_.erase(stored);
  return kOk;
}

SysError MemoryRegistry::ListSubkeys(const RegistryKey& key, std::vector<std::wstring>& out) {
  out.clear();
  if (SysError e = Begin(RegOp::ListSubkeys, key)) return e;
  std::wstring stored;
  if (SysError e = Locate(key, stored)) return e;
  std::wstring prefix = stored + L"\\";
  // Only direct children are listed: a key with another backslash after the prefix is deeper down.
  // Names come in the map's order of upper-cased paths, with the case they were stored in.
  for (auto it = keys_.lower_bound(prefix); it != keys_.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it)
    if (it->first.find(L'\\', prefix.size()) == std::wstring::npos) out.push_back(it->second.name);
  return kOk;
}

SysError MemoryRegistry::ListValues(const RegistryKey& key, std::vector<std::wstring>& out) {
  out.clear();
  if (SysError e = Begin(RegOp::ListValues, key)) return e;
  SysError error = kOk;
  Key* k = Find(key, error);
  if (!k) return error;
  // Names come in the order the values were first written.
  for (const auto& v : k->values) out.push_back(v.name);
  return kOk;
}

}  // namespace tovak::platform
