// The folders of the machine that Setup works with: Windows, system, temp,
// fonts, common application data, the program-files folders (corrected for
// 64-bit installs), the install folder of Microsoft Access, and the folder a
// folder-number macro ("<&H1A>") stands for. Every value is kept without a
// trailing backslash.
#pragma once

#include <string>

#include "core/installer_state.h"
#include "platform/machine.h"
#include "services/services.h"

namespace tovak {

// WindowsFolder, SystemFolder, SystemFolder32, TempFolder, FontsFolder,
// CommonAppDataFolder and WorkFolder; never fails: each has a fixed fallback.
void ResolveSystemFolders(InstallerState& state, platform::Machine& machine, Services& services);

// ProgramFilesFolder and CommonFilesFolder. A 32-bit Setup sees the 32-bit
// folders; a 64-bit install (INSTALLAS64BIT on 64-bit Windows) takes the
// 64-bit ones from the registry, or else from the 32-bit path before "(x86)".
void ResolveProgramFilesFolders(InstallerState& state, platform::Machine& machine, Services& services);

// AccessFolder: the install root of the registered Access version (8 to 20),
// else `checkerFolder`, the folder a custom prerequisite's checker reported.
void ResolveAccessFolder(InstallerState& state, platform::Machine& machine, Services& services,
                         const std::wstring& checkerFolder);

// The folder of shell folder `csidl` as a folder-number macro gives it: the
// resolved program-files folders for 0x26 and 0x2B, else the shell's folder,
// else a fallback built from the resolved folders; empty when there is none.
// Whether the folder exists is the caller's question.
std::wstring FolderOfNumber(int csidl, const InstallerState& state, platform::Machine& machine, Services& services);

// A registry value as text: a string (an expandable one unexpanded) or a
// DWORD in decimal; false for a missing value or another type.
bool ReadRegistryAsText(platform::Registry& registry, const platform::RegistryKey& key, const std::wstring& name,
                        std::wstring& text);

}  // namespace tovak
