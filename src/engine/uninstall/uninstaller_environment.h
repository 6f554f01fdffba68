// The machine as the uninstaller sees it at start-up: its folders, with the
// fixed folders it falls back to; the native Program Files folder of a 64-bit
// install; and the language of its windows.
#pragma once

#include "engine/uninstall/uninstaller_state.h"

namespace tovak {

// The shell's folders, Windows' own calls where the shell gives none, and the
// fixed fallbacks; every folder without a trailing backslash.
UninstallerFolders SetUpUninstallerFolders(platform::Machine& machine, Services& services);

// The Program Files folder of the install: for a 64-bit install (64BITMODE 1
// or 2) whose folder names the 32-bit one ("86"), the native one from the
// 64-bit registry view, else the text before "(X86)" when that folder exists.
std::wstring ProgramFilesOfInstall(platform::Machine& machine, Services& services, const std::wstring& programFiles,
                                   int mode64Bit);

// The language base for the facts known so far (both passes ask this).
int ChooseUninstallerLanguage(platform::Machine& machine, const UninstallDefinitionFacts& facts);

}  // namespace tovak
