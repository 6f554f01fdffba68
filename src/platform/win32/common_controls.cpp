#include "platform/win32/common_controls.h"

#include <commctrl.h>

#include "platform/win32/system_library.h"

namespace tovak::platform::win32 {

bool InitCommonControlClasses(DWORD classes) {
  using InitFn = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
  auto init = SystemLibraryExport<InitFn>(L"comctl32.dll", "InitCommonControlsEx");
  INITCOMMONCONTROLSEX controls{sizeof controls, classes};
  return init && init(&controls);
}

}  // namespace tovak::platform::win32
