/*
 * Reads and writes the registry by opening a key for one call, doing the Win32 call and letting
 * the handle close on return, so no key stays open between calls. RootHandle and ViewFlag turn the
 * portable root and view of a RegistryKey into a predefined key and WOW64 access bits. The
 * HKEY_CURRENT_USER root goes through currentUserHive, which UseCurrentUserHive swaps for the
 * whole process. Key deletion with a view picks RegDeleteKeyExW at run time, and the two listings
 * share one loop over the enumeration calls.
 */
#include "platform/win32/win32_registry.h"

#include "platform/win32/system_export.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/win32_api.h"

namespace tovak::platform {

namespace {

// Not in every SDK the 32-bit build meets.
#ifndef KEY_WOW64_64KEY
#define KEY_WOW64_64KEY 0x0100
#endif
#ifndef KEY_WOW64_32KEY
#define KEY_WOW64_32KEY 0x0200
#endif

using RegDeleteKeyExFn = LONG(WINAPI*)(HKEY, LPCWSTR, REGSAM, DWORD);

// The two capacities are in characters and include the NUL. The enumeration calls take them as the
// buffer size and then write the name length without the NUL.
constexpr DWORD kMaxKeyName = 256;      // 255 characters and the NUL
constexpr DWORD kMaxValueName = 16384;  // 16,383 characters and the NUL

// The hive that stands for HKEY_CURRENT_USER; none: the process's own.
HKEY currentUserHive = nullptr;

// Any root that isn't listed falls through to HKEY_LOCAL_MACHINE. CurrentUser is read from
// currentUserHive on every call, so a swap takes effect at the next registry call.
HKEY RootHandle(RegistryRoot root) {
  switch (root) {
    case RegistryRoot::ClassesRoot: return HKEY_CLASSES_ROOT;
    case RegistryRoot::CurrentUser: return currentUserHive ? currentUserHive : HKEY_CURRENT_USER;
    case RegistryRoot::Users: return HKEY_USERS;
    case RegistryRoot::LocalMachine: break;
  }
  return HKEY_LOCAL_MACHINE;
}

// Default adds no bits, so the key is seen in the view that matches the process's own bitness.
REGSAM ViewFlag(RegistryView view) {
  switch (view) {
    case RegistryView::Bits64: return KEY_WOW64_64KEY;
    case RegistryView::Bits32: return KEY_WOW64_32KEY;
    case RegistryView::Default: break;
  }
  return 0;
}

// The view bits are ORed into every access mask here, so callers pass only the rights they need.
// On failure `out` is left untouched and the Win32 error comes back as a SysError.
SysError Open(const RegistryKey& key, REGSAM access, win32::UniqueRegistryKey& out) {
  HKEY handle = nullptr;
  LONG error = RegOpenKeyExW(RootHandle(key.root), key.path.c_str(), 0, access | ViewFlag(key.view), &handle);
  if (error == ERROR_SUCCESS) out.Reset(handle);
  return static_cast<SysError>(error);
}

// Advapi32 is linked into every program, so it is loaded; only the export may be missing.
RegDeleteKeyExFn LookupRegDeleteKeyEx() {
  return win32::SystemExport<RegDeleteKeyExFn>(L"advapi32.dll", "RegDeleteKeyExW");
}

// Calls `next(index, name, length)` with a buffer of `capacity` characters
// until it reports the end of the list.
template <typename Next>
SysError CollectNames(DWORD capacity, Next next, std::vector<std::wstring>& out) {
  // The same buffer is reused for every index. Each name is copied out by length, so leftover
  // characters from a longer earlier name never leak into a shorter one.
  std::wstring buffer(capacity, L'\0');
  for (DWORD index = 0;; ++index) {
    // The length has to be reset on each pass because the call overwrites it. For example, after
    // "Run" the length holds 3, and without the reset the next call would see a 3-character
    // buffer.
    DWORD length = capacity;
    LONG error = next(index, &buffer[0], &length);
    // The end of the list counts as success. Any other error stops the walk and keeps the names
    // gathered so far in `out`.
    if (error == ERROR_NO_MORE_ITEMS) return kOk;
    if (error != ERROR_SUCCESS) return static_cast<SysError>(error);
    out.push_back(buffer.substr(0, length));
  }
}

}  // namespace

// The value becomes process-wide state that every later RootHandle call reads. Passing 0 turns it
// back into nullptr, so HKEY_CURRENT_USER is used again.
void Win32Registry::UseCurrentUserHive(uintptr_t hive) { currentUserHive = reinterpret_cast<HKEY>(hive); }

SysError Win32Registry::CreateKey(const RegistryKey& key, bool& created) {
  created = false;
  HKEY handle = nullptr;
  DWORD disposition = 0;
  // KEY_QUERY_VALUE is only the access the call needs to return a handle. The handle is not used
  // further.
  LONG error = RegCreateKeyExW(RootHandle(key.root), key.path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                               KEY_QUERY_VALUE | ViewFlag(key.view), nullptr, &handle, &disposition);
  if (error != ERROR_SUCCESS) return static_cast<SysError>(error);
  // Wrapping the handle closes it when the method returns. Only the disposition is kept.
  win32::UniqueRegistryKey opened(handle);
  created = disposition == REG_CREATED_NEW_KEY;
  return kOk;
}

SysError Win32Registry::OpenKey(const RegistryKey& key) {
  win32::UniqueRegistryKey opened;
  // This only checks that the key can be opened for reading. The handle is closed again before the
  // method returns.
  return Open(key, KEY_READ, opened);
}

SysError Win32Registry::QueryValue(const RegistryKey& key, const std::wstring& name, RegistryValue& out) {
  win32::UniqueRegistryKey opened;
  if (SysError e = Open(key, KEY_QUERY_VALUE, opened)) return e;
  // The value may grow between the two calls; then the size is asked again.
  DWORD type = 0, size = 0;
  // The first call has no buffer, so it only reports the type and the byte size. Any error other
  // than success or ERROR_MORE_DATA, such as a missing value, skips the loop and is returned as
  // is.
  LONG error = RegQueryValueExW(opened.Get(), name.c_str(), nullptr, &type, nullptr, &size);
  std::string bytes;
  // Worked example: a 10-byte value gives size 10, the buffer is resized to 10, and the second
  // call succeeds. If the value grew to 14 bytes in between, ERROR_MORE_DATA sets size to 14 and
  // the loop resizes and asks again.
  while (error == ERROR_SUCCESS || error == ERROR_MORE_DATA) {
    bytes.resize(size);
    error = RegQueryValueExW(opened.Get(), name.c_str(), nullptr, &type,
                             reinterpret_cast<BYTE*>(bytes.empty() ? nullptr : &bytes[0]), &size);
    if (error == ERROR_SUCCESS) {
      out.type = type;
      // The second call may report fewer bytes than were allocated, so the copy is cut to the size
      // it returned.
      out.bytes = bytes.substr(0, size);
      return kOk;
    }
  }
  return static_cast<SysError>(error);
}

SysError Win32Registry::SetValue(const RegistryKey& key, const std::wstring& name, const RegistryValue& value) {
  win32::UniqueRegistryKey opened;
  if (SysError e = Open(key, KEY_SET_VALUE, opened)) return e;
  // The bytes are written exactly as held in `value`. Any NUL a string type needs must already be
  // part of `value.bytes`.
  return static_cast<SysError>(RegSetValueExW(opened.Get(), name.c_str(), 0, value.type,
                                              reinterpret_cast<const BYTE*>(value.bytes.data()),
                                              static_cast<DWORD>(value.bytes.size())));
}

SysError Win32Registry::DeleteValue(const RegistryKey& key, const std::wstring& name) {
  win32::UniqueRegistryKey opened;
  if (SysError e = Open(key, KEY_SET_VALUE, opened)) return e;
  return static_cast<SysError>(RegDeleteValueW(opened.Get(), name.c_str()));
}

SysError Win32Registry::DeleteKey(const RegistryKey& key) {
  // RegDeleteKeyExW is looked up only when a view is asked for. With the default view, or where
  // the export is missing, RegDeleteKeyW is used and the view is ignored.
  RegDeleteKeyExFn deleteKeyEx = key.view == RegistryView::Default ? nullptr : LookupRegDeleteKeyEx();
  if (deleteKeyEx) {
    return static_cast<SysError>(deleteKeyEx(RootHandle(key.root), key.path.c_str(), ViewFlag(key.view), 0));
  }
  return static_cast<SysError>(RegDeleteKeyW(RootHandle(key.root), key.path.c_str()));
}

SysError Win32Registry::ListSubkeys(const RegistryKey& key, std::vector<std::wstring>& out) {
  // `out` is cleared before the key is opened, so a failure to open leaves it empty rather than
  // holding the names of an earlier call.
  out.clear();
  win32::UniqueRegistryKey opened;
  if (SysError e = Open(key, KEY_ENUMERATE_SUB_KEYS, opened)) return e;
  // The lambda captures `opened` by reference, so every index uses the one handle, which stays
  // open until the walk ends.
  return CollectNames(
      kMaxKeyName,
      [&](DWORD index, wchar_t* name, DWORD* length) {
        return RegEnumKeyExW(opened.Get(), index, name, length, nullptr, nullptr, nullptr, nullptr);
      },
      out);
}

SysError Win32Registry::ListValues(const RegistryKey& key, std::vector<std::wstring>& out) {
  out.clear();
  win32::UniqueRegistryKey opened;
  if (SysError e = Open(key, KEY_QUERY_VALUE, opened)) return e;
  return CollectNames(
      kMaxValueName,
      [&](DWORD index, wchar_t* name, DWORD* length) {
        // The four null arguments mean only the value names are read, not the value types or data.
        return RegEnumValueW(opened.Get(), index, name, length, nullptr, nullptr, nullptr, nullptr);
      },
      out);
}

}  // namespace tovak::platform
