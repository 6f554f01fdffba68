// Programs that users start from a Downloads folder must not load a DLL that
// happens to lie beside them or in the current directory.
#pragma once

namespace tovak::platform {

// Restricts where the process looks for DLLs by name to the system folder.
// Call it first thing in every program. Returns whether Windows took it (old
// versions without the calls keep their default search).
bool RestrictDllSearchToSystemFolder();

}  // namespace tovak::platform
