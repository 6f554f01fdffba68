// System DLLs that are not Known DLLs (version, userenv, netapi32, secur32,
// comctl32, rstrtmgr, uxtheme ...), loaded at run time from the system folder.
// A DLL in the import table is looked for beside the program before wWinMain
// runs, so a planted version.dll in a Downloads folder or in the uninstaller's
// temporary folder would run with the program's rights; the programs therefore
// import Known DLLs only and reach every other system DLL through here.
#pragma once

#include "platform/win32/system_export.h"

namespace tovak::platform::win32 {

// The system folder's `name` (a bare file name such as L"version.dll"), loaded
// the first time it is asked for and kept while the process runs; null where
// this Windows lacks it. A program with a manifest gets the side-by-side
// assembly it names (the common controls of version 6) where the loader can
// confine the search to the system folder; older loaders take the full path.
HMODULE SystemLibrary(const wchar_t* name);

// An export of such a library, or null.
template <typename Function>
Function SystemLibraryExport(const wchar_t* library, const char* name) {
  return ExportOf<Function>(SystemLibrary(library), name);
}

}  // namespace tovak::platform::win32
