// Component registration, the shared DLL reference counter and font
// installation on the machine. The 32-bit form of self-registration runs the
// component's entry inside the process (the components are built like the
// process); the 64-bit form starts the system folder's registration tool.
#pragma once

#include <string>

#include "core/installer_state.h"
#include "engine/component_services.h"
#include "platform/machine.h"
#include "services/services.h"

namespace tovak {

// How long a component's own registration entry may run.
constexpr uint32_t kRegistrationTimeoutMs = 10000;

extern const wchar_t kSharedDllsKey[];  // below HKEY_LOCAL_MACHINE
extern const wchar_t kFontsKey[];       // below HKEY_LOCAL_MACHINE

class ComponentRegistration final : public ComponentServices {
 public:
  // `state` gives the system folder and receives the undo lines of fonts.
  ComponentRegistration(InstallerState& state, platform::Machine& machine, Services& services)
      : state_(state), machine_(machine), services_(services) {}

  bool Register(const std::wstring& path, bool is64Bit) override;
  bool Unregister(const std::wstring& path, bool is64Bit) override;
  int UpdateSharedDllCount(const std::wstring& path, bool is64Bit, int mode, bool existedBefore) override;
  std::optional<uint32_t> SharedDllCount(const std::wstring& path, bool is64Bit) override;
  int InstallFont(const std::wstring& path, const std::wstring& fileName) override;

  bool RegisterComponent32(const std::wstring& path);
  bool UnregisterComponent32(const std::wstring& path);
  bool RegisterComponent64(const std::wstring& systemFolder, const std::wstring& path);
  bool UnregisterComponent64(const std::wstring& systemFolder, const std::wstring& path);

 private:
  bool CallEntry(const std::wstring& path, const char* entry);
  bool RunRegistrationTool(const std::wstring& systemFolder, const std::wstring& switches, const std::wstring& path);
  platform::RegistryView ViewFor(bool is64Bit) const;
  bool WriteFontValue(platform::RegistryView view, const std::wstring& name, const std::wstring& data);

  InstallerState& state_;
  platform::Machine& machine_;
  Services& services_;
};

// The name of a font's registry value: its description, marked TrueType for a
// ".TTF" file whose description does not already say so.
std::wstring FontValueName(const std::wstring& description, const std::wstring& fileName);

}  // namespace tovak
