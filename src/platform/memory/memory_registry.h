// An in-memory registry that behaves like the Win32 one where the install
// and the uninstall depend on it: case-insensitive key and value names that
// keep the case they were first written in, typed values, keys created with
// their missing levels, keys with subkeys that cannot be deleted, the 32- and
// 64-bit views of 64-bit Windows, and errors injected at a chosen operation.
// Every call is recorded as it was asked, so tests can check what was done.
//
// The views follow what Windows Vista and Wine do: on 64-bit Windows the
// 32-bit view of HKEY_LOCAL_MACHINE\SOFTWARE is SOFTWARE\Wow6432Node, and
// that of SOFTWARE\Classes is SOFTWARE\Classes\Wow6432Node. (Windows 7 and
// later share most of Classes between the views.) HKEY_CLASSES_ROOT is
// modelled as HKEY_LOCAL_MACHINE\SOFTWARE\Classes alone, without the merge
// with the user's classes; HKEY_CURRENT_USER and HKEY_USERS are separate
// trees, and SOFTWARE\Wow6432Node\Classes is not linked to where it leads.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace tovak::platform {

// Windows and the process that runs on it.
enum class MachineBitness { Windows32, Windows64Process32, Windows64Process64 };

enum class RegOp { CreateKey, OpenKey, QueryValue, SetValue, DeleteValue, DeleteKey, ListSubkeys, ListValues };

struct RegCall {
  RegOp op;
  RegistryKey key;
  std::wstring name;  // the value's, for value calls
};

class MemoryRegistry final : public Registry {
 public:
  MemoryRegistry();

  // --- setting up and inspecting the machine (not part of the interface) ---
  void SetBitness(MachineBitness bitness);
  // Whether a key is stored at this place, named by its full path from the
  // root with no view applied ("HKEY_LOCAL_MACHINE\SOFTWARE\Wow6432Node\A").
  bool HasKey(const std::wstring& storedPath) const;
  // The next `times` calls of `op` whose key path or value name holds
  // `fragment` (any call when empty) fail with `error`.
  void InjectError(RegOp op, const std::wstring& fragment, SysError error, int times = 1);
  const std::vector<RegCall>& Calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }

  // --- Registry ---
  SysError CreateKey(const RegistryKey& key, bool& created) override;
  SysError OpenKey(const RegistryKey& key) override;
  SysError QueryValue(const RegistryKey& key, const std::wstring& name, RegistryValue& out) override;
  SysError SetValue(const RegistryKey& key, const std::wstring& name, const RegistryValue& value) override;
  SysError DeleteValue(const RegistryKey& key, const std::wstring& name) override;
  SysError DeleteKey(const RegistryKey& key) override;
  SysError ListSubkeys(const RegistryKey& key, std::vector<std::wstring>& out) override;
  SysError ListValues(const RegistryKey& key, std::vector<std::wstring>& out) override;

 private:
  struct NamedValue {
    std::wstring name;
    RegistryValue value;
  };
  struct Key {
    std::wstring name;               // as first created
    std::vector<NamedValue> values;  // in the order they were first written
  };
  struct Injection {
    RegOp op;
    std::wstring fragment;
    SysError error;
    int times;
  };

  // The stored levels of a key, root name first, with its view applied.
  SysError Place(const RegistryKey& key, std::vector<std::wstring>& levels) const;
  void ApplyView(RegistryView view, std::vector<std::wstring>& levels) const;
  SysError Begin(RegOp op, const RegistryKey& key, const std::wstring& name = std::wstring());
  // 0 with the map key of an existing key; 2 when it is missing.
  SysError Locate(const RegistryKey& key, std::wstring& stored) const;
  Key* Find(const RegistryKey& key, SysError& error);
  bool HasSubkeys(const std::wstring& stored) const;
  Key& Make(const std::vector<std::wstring>& levels, bool& created);
  NamedValue* FindValue(Key& key, const std::wstring& name);

  std::map<std::wstring, Key> keys_;  // by upper-case stored path
  std::vector<Injection> injections_;
  std::vector<RegCall> calls_;
  MachineBitness bitness_ = MachineBitness::Windows32;
};

}  // namespace tovak::platform
