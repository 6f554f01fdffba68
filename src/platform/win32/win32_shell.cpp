/*
 * Wraps shell and system services: font files, System Restore points, the association-change
 * notice and shell links. Calls that Windows may lack, such as GetFontResourceInfoW and the
 * restore-point exports, are looked up at run time, and the method returns false when they are
 * missing. Shell links go through COM: each method opens its own ComScope, creates a ShellLink
 * object and uses its IPersistFile to save or load the file. ReadShellLink rebuilds a ShellLink
 * from the link's getters through LinkText.
 */
#include "platform/win32/win32_shell.h"

#include "platform/win32/com_object.h"
#include "platform/win32/system_library.h"
#include "platform/win32/win32_api.h"

#include <shlobj.h>
#include <shobjidl.h>

namespace tovak::platform {

namespace {

using GetFontResourceInfoFn = BOOL(WINAPI*)(LPCWSTR, LPDWORD, LPVOID, DWORD);

}  // namespace

bool Win32Shell::FontResourceDescription(const std::wstring& path, std::wstring& description) {
  auto getInfo = win32::SystemExport<GetFontResourceInfoFn>(L"gdi32.dll", "GetFontResourceInfoW");
  wchar_t buffer[256] = {};
  // The size is given in bytes, not characters: 256 wide characters are 512 bytes.
  DWORD size = sizeof buffer;
  if (!getInfo || !getInfo(path.c_str(), &size, buffer, 1)) return false;
  // The last element is set to NUL whatever the call wrote, so the copy into `description` always
  // stops inside the buffer.
  buffer[255] = 0;
  description = buffer;
  return true;
}

// The count AddFontResourceW returns is passed through unchanged, and 0 means no font was added.
int Win32Shell::AddFontFile(const std::wstring& path) { return AddFontResourceW(path.c_str()); }

bool Win32Shell::RemoveFontFile(const std::wstring& path) { return RemoveFontResourceW(path.c_str()) != 0; }

namespace {

// System Restore's client library, loaded from the system folder the first
// time a restore point is asked for; null where Windows has none.
HMODULE RestoreClient() { return win32::SystemLibrary(L"srclient.dll"); }

// The structures of SRSetRestorePointW (srrestoreptapi.h), packed as the API has them.
#pragma pack(push, 1)
struct RestorePointInfo {
  DWORD eventType;
  DWORD restorePointType;
  INT64 sequenceNumber;
  // The array holds 256 WCHARs, which is why the copy below is limited to 256 characters, NUL
  // included.
  WCHAR description[256];
};
struct RestoreManagerStatus {
  DWORD status;
  INT64 sequenceNumber;
};
#pragma pack(pop)

}  // namespace

bool Win32Shell::SetRestorePoint(uint32_t eventType, const std::wstring& description, int64_t& sequence) {
  using SetRestorePointFn = BOOL(WINAPI*)(RestorePointInfo*, RestoreManagerStatus*);
  // ExportOf is given the result of RestoreClient, which is null where the library is absent. In
  // that case the method returns false without calling anything.
  auto setRestorePoint = win32::ExportOf<SetRestorePointFn>(RestoreClient(), "SRSetRestorePointW");
  if (!setRestorePoint) return false;
  RestorePointInfo info{};
  info.eventType = eventType;
  info.restorePointType = 0;
  // The caller's sequence number goes in on every call. It is replaced only on the path below.
  info.sequenceNumber = sequence;
  // lstrcpynW copies at most 255 characters and always ends with a NUL, so a longer description is
  // cut, not overflowed.
  lstrcpynW(info.description, description.c_str(), 256);
  RestoreManagerStatus status{};
  if (!setRestorePoint(&info, &status)) return false;
  // The sequence number the service returns is written back only for event type 100. For other
  // types, `sequence` keeps what the caller passed.
  if (eventType == 100) sequence = status.sequenceNumber;
  return true;
}

bool Win32Shell::RemoveRestorePoint(int64_t sequence) {
  using RemoveRestorePointFn = DWORD(WINAPI*)(DWORD);
  auto removeRestorePoint = win32::ExportOf<RemoveRestorePointFn>(RestoreClient(), "SRRemoveRestorePoint");
  // The 64-bit sequence is narrowed to the DWORD the export takes. The method is true only when
  // the export exists and returns ERROR_SUCCESS.
  return removeRestorePoint && removeRestorePoint(static_cast<DWORD>(sequence)) == ERROR_SUCCESS;
}

void Win32Shell::NotifyAssociationsChanged() { SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr); }

namespace {

using win32::ComPtr;

bool NewShellLink(ComPtr<IShellLinkW>& link) {
  // The object is created in-process. On failure `link` holds no object and the callers return
  // false at once.
  return SUCCEEDED(
      CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.OutVoid()));
}

bool SetShellLink(IShellLinkW& shellLink, const ShellLink& link) {
  // Path and working folder are always set, even when empty. Arguments and icon are set only when
  // given, so an empty field leaves the new object's default.
  if (FAILED(shellLink.SetPath(link.target.c_str()))) return false;
  if (FAILED(shellLink.SetWorkingDirectory(link.workingFolder.c_str()))) return false;
  if (!link.arguments.empty() && FAILED(shellLink.SetArguments(link.arguments.c_str()))) return false;
  if (!link.iconFile.empty() && FAILED(shellLink.SetIconLocation(link.iconFile.c_str(), link.iconIndex)))
    return false;
  // The first failing setter ends the chain with false, and the caller then never saves the file.
  return SUCCEEDED(shellLink.SetDescription(link.description.c_str())) &&
         SUCCEEDED(shellLink.SetShowCmd(link.showCommand));
}

// One text of a link through its getter, into a buffer of INFOTIPSIZE characters.
template <typename Getter>
std::wstring LinkText(Getter get) {
  wchar_t buffer[INFOTIPSIZE] = {};
  // A failed getter gives an empty string instead of failing the whole read.
  if (FAILED(get(buffer, INFOTIPSIZE))) return std::wstring();
  buffer[INFOTIPSIZE - 1] = 0;
  return buffer;
}

}  // namespace

bool Win32Shell::CreateShellLink(const std::wstring& path, const ShellLink& link) {
  win32::ComScope com;
  ComPtr<IShellLinkW> shellLink;
  ComPtr<IPersistFile> file;
  // Short-circuit order matters: the object is created only once COM can be used, and it is filled
  // only once it exists.
  if (!com.Usable() || !NewShellLink(shellLink) || !SetShellLink(*shellLink.Get(), link)) return false;
  if (FAILED(shellLink->QueryInterface(IID_IPersistFile, file.OutVoid()))) return false;
  // Nothing reaches the disk unless every setter and the interface query above succeeded.
  return SUCCEEDED(file->Save(path.c_str(), FALSE));
}

bool Win32Shell::ReadShellLink(const std::wstring& path, ShellLink& link) {
  win32::ComScope com;
  ComPtr<IShellLinkW> shellLink;
  ComPtr<IPersistFile> file;
  if (!com.Usable() || !NewShellLink(shellLink)) return false;
  if (FAILED(shellLink->QueryInterface(IID_IPersistFile, file.OutVoid()))) return false;
  if (FAILED(file->Load(path.c_str(), STGM_READ))) return false;
  IShellLinkW* s = shellLink.Get();
  // `link` is reset first, so no field from the caller's earlier value survives a partial read.
  link = ShellLink{};
  // SLGP_RAWPATH asks for the target as stored in the link, without expanding environment
  // variables.
  link.target = LinkText([s](wchar_t* b, int n) { return s->GetPath(b, n, nullptr, SLGP_RAWPATH); });
  link.arguments = LinkText([s](wchar_t* b, int n) { return s->GetArguments(b, n); });
  link.workingFolder = LinkText([s](wchar_t* b, int n) { return s->GetWorkingDirectory(b, n); });
  link.description = LinkText([s](wchar_t* b, int n) { return s->GetDescription(b, n); });
  // The icon index is written straight into `link` through the captured reference, while the path
  // comes back through the buffer.
  link.iconFile = LinkText([s, &link](wchar_t* b, int n) { return s->GetIconLocation(b, n, &link.iconIndex); });
  // Only GetShowCmd decides the result. The text fields above have already fallen back to empty on
  // their own failures.
  return SUCCEEDED(s->GetShowCmd(&link.showCommand));
}

}  // namespace tovak::platform
