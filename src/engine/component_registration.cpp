#include "engine/component_registration.h"

#include "core/registry_value.h"
#include "core/text_case.h"

namespace tovak {

const wchar_t kSharedDllsKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
const wchar_t kFontsKey[] = L"SOFTWARE\\MICROSOFT\\WINDOWS NT\\CURRENTVERSION\\Fonts";

namespace {

using platform::RegistryKey;
using platform::RegistryRoot;
using platform::RegistryView;

// The view tag ("[64BIT]", "[32BIT]" or none) follows the keyword, where the
// uninstaller reads it on every other line it undoes.
std::wstring FontUndoLine(const std::wstring& viewTag, const std::wstring& name) {
  return L"DELETEVALUE:" + viewTag + L"HKEY_LOCAL_MACHINE\\" + kFontsKey + L"<VALUE>" + name;
}

}  // namespace

std::wstring FontValueName(const std::wstring& description, const std::wstring& fileName) {
  if (EndsWithNoCase(fileName, L".TTF") && ToUpper(description).find(L"(TRUETYPE)") == std::wstring::npos)
    return description + L" (TrueType)";
  return description;
}

// ---- self-registration ----

bool ComponentRegistration::Register(const std::wstring& path, bool is64Bit) {
  return is64Bit ? RegisterComponent64(state_.SystemFolder, path) : RegisterComponent32(path);
}

bool ComponentRegistration::Unregister(const std::wstring& path, bool is64Bit) {
  return is64Bit ? UnregisterComponent64(state_.SystemFolder, path) : UnregisterComponent32(path);
}

bool ComponentRegistration::RegisterComponent32(const std::wstring& path) { return CallEntry(path, "DllRegisterServer"); }

bool ComponentRegistration::UnregisterComponent32(const std::wstring& path) {
  return CallEntry(path, "DllUnregisterServer");
}

bool ComponentRegistration::RegisterComponent64(const std::wstring& systemFolder, const std::wstring& path) {
  return RunRegistrationTool(systemFolder, L"/s ", path);
}

bool ComponentRegistration::UnregisterComponent64(const std::wstring& systemFolder, const std::wstring& path) {
  return RunRegistrationTool(systemFolder, L"/u /s ", path);
}

// Only the entry's own word counts: one that ended with a failure HRESULT
// (negative) has not registered the component, and one still running after
// the wait may never do so.
bool ComponentRegistration::CallEntry(const std::wstring& path, const char* entry) {
  if (!services_.files.FileExists(path)) return false;
  const platform::ComponentEntryRun run = machine_.system.CallComponentEntry(path, entry, kRegistrationTimeoutMs);
  return run.ended && run.result >= 0;
}

bool ComponentRegistration::RunRegistrationTool(const std::wstring& systemFolder, const std::wstring& switches,
                                                const std::wstring& path) {
  const std::wstring tool = systemFolder + L"\\regsvr32.exe";
  if (!services_.files.FileExists(tool)) return false;
  LaunchRequest run;
  run.program = L"\"" + tool + L"\"";
  run.arguments = switches + L"\"" + path + L"\"";
  run.method = LaunchMethod::ProcessStart;
  run.show = kShowHidden;
  run.wait = true;
  run.waiting.noHide = false;  // the tool's end, not a poll of its exit code
  const LaunchResult result = services_.launcher.Launch(run);
  return result.ok && result.wait.ended && result.wait.exitCode == 0;
}

// ---- the shared DLL counter ----

// Windows 2000 does not know the view flags; 32-bit Windows has one view anyway.
RegistryView ComponentRegistration::ViewFor(bool is64Bit) const {
  if (!services_.os.Is64BitWindows()) return RegistryView::Default;
  return is64Bit ? RegistryView::Bits64 : RegistryView::Bits32;
}

// A value that is not a number counts as 0 users, as Windows reads it.
std::optional<uint32_t> ComponentRegistration::SharedDllCount(const std::wstring& path, bool is64Bit) {
  const RegistryKey key{RegistryRoot::LocalMachine, kSharedDllsKey, ViewFor(is64Bit)};
  RegistryValue value;
  uint32_t count = 0;
  if (machine_.registry.QueryValue(key, path, value) != platform::kOk) return std::nullopt;
  return ReadRegistryDword(value, count) ? count : 0;
}

int ComponentRegistration::UpdateSharedDllCount(const std::wstring& path, bool is64Bit, int mode, bool existedBefore) {
  if (mode != 0 && mode != -1) return kSharedCountFailed;
  const RegistryKey key{RegistryRoot::LocalMachine, kSharedDllsKey, ViewFor(is64Bit)};
  const std::optional<uint32_t> counted = SharedDllCount(path, is64Bit);
  const uint32_t count = counted.value_or(0);
  if (mode == 0) {
    const uint32_t step = !counted && existedBefore ? 2 : 1;
    bool created = false;
    if (machine_.registry.CreateKey(key, created) != platform::kOk) return kSharedCountFailed;
    return machine_.registry.SetValue(key, path, DwordValue(count + step)) == platform::kOk ? kSharedCountWritten
                                                                                          : kSharedCountFailed;
  }
  // Without a counter the file may have users that never counted: it stays.
  if (!counted) return kSharedCountMissing;
  const uint32_t lowered = count > 0 ? count - 1 : 0;
  if (lowered == 0) {
    // A counter that stays would claim a user that is gone: the file is then kept.
    if (machine_.registry.DeleteValue(key, path) != platform::kOk) return kSharedCountFailed;
    return kSharedCountNoUser;
  }
  return machine_.registry.SetValue(key, path, DwordValue(lowered)) == platform::kOk ? kSharedCountWritten
                                                                                    : kSharedCountFailed;
}

// ---- fonts ----

bool ComponentRegistration::WriteFontValue(RegistryView view, const std::wstring& name, const std::wstring& data) {
  const RegistryKey key{RegistryRoot::LocalMachine, kFontsKey, view};
  bool created = false;
  if (machine_.registry.CreateKey(key, created) != platform::kOk) return false;
  if (machine_.registry.SetValue(key, name, TextValue(data)) != platform::kOk) return false;
  RegistryValue read;
  std::wstring text;
  return machine_.registry.QueryValue(key, name, read) == platform::kOk && ReadRegistryText(read, text) &&
         text == data;
}

int ComponentRegistration::InstallFont(const std::wstring& path, const std::wstring& fileName) {
  std::wstring description;
  if (machine_.shell.FontResourceDescription(path, description)) return kFontAlreadyInstalled;
  const int added = machine_.shell.AddFontFile(path);
  if (!machine_.shell.FontResourceDescription(path, description))
    description = fileName.substr(0, fileName.find(L'.'));
  const std::wstring name = FontValueName(description, fileName);
  std::wstring viewTag;
  if (services_.os.Is64BitWindows()) {
    if (WriteFontValue(RegistryView::Bits64, name, fileName))
      state_.UninstallRegistryStatements.push_back(FontUndoLine(L"[64BIT]", name));
    viewTag = L"[32BIT]";
  }
  if (!WriteFontValue(ViewFor(false), name, fileName)) {
    services_.log.Line(
        L" - WARNING: Font could not be added to the HKEY_LOCAL_MACHINE\\SOFTWARE\\MICROSOFT\\WINDOWS "
        L"NT\\CURRENTVERSION\\Fonts registry key. If you are not an Admin user, make sure you have the "
        L"necessary rights to modify this key. Because of this failure, this font may not be available after a "
        L"reboot.");
    return 0;
  }
  state_.UninstallRegistryStatements.push_back(FontUndoLine(viewTag, name));
  return added;
}

}  // namespace tovak
