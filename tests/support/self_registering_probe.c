// A component of our own that registers itself: DllRegisterServer writes a
// value below HKEY_CURRENT_USER\Software\TovakSelfRegisteringProbe, and
// DllUnregisterServer removes the key again. With the environment variable
// TOVAK_PROBE_FAIL set, DllRegisterServer fails with SELFREG_E_CLASS and
// writes nothing. SlowEntry outlives any short wait; ApartmentEntry succeeds
// only on a thread that already has COM apartment-threaded.
#include <windows.h>
#include <objbase.h>

static const wchar_t kProbeKey[] = L"Software\\TovakSelfRegisteringProbe";

__declspec(dllexport) HRESULT __stdcall DllRegisterServer(void) {
  HKEY key;
  DWORD one = 1;
  if (GetEnvironmentVariableW(L"TOVAK_PROBE_FAIL", NULL, 0) > 0) return (HRESULT)0x80040201L;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kProbeKey, 0, NULL, 0, KEY_SET_VALUE, NULL, &key, NULL) != ERROR_SUCCESS)
    return E_FAIL;
  RegSetValueExW(key, L"Registered", 0, REG_DWORD, (const BYTE*)&one, sizeof one);
  RegCloseKey(key);
  return S_OK;
}

__declspec(dllexport) HRESULT __stdcall DllUnregisterServer(void) {
  return RegDeleteKeyW(HKEY_CURRENT_USER, kProbeKey) == ERROR_SUCCESS ? S_OK : E_FAIL;
}

__declspec(dllexport) HRESULT __stdcall SlowEntry(void) {
  Sleep(3000);
  return S_OK;
}

__declspec(dllexport) HRESULT __stdcall ApartmentEntry(void) {
  HRESULT joined = CoInitializeEx(NULL, COINIT_APARTMENTTHREADED);
  if (SUCCEEDED(joined)) CoUninitialize();
  return joined == S_FALSE ? S_OK : E_FAIL;
}
