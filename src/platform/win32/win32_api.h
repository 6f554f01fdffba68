// The Windows headers as the adapters see them. <windows.h> defines macros that
// share their names with methods of the platform interfaces (the A/W switch of
// GetEnvironmentVariable, the old ExitWindows shorthand); left in place they
// would rename those methods in every file that includes both.
#pragma once

#include <windows.h>

#undef GetEnvironmentVariable
#undef ExitWindows
#undef SetCurrentDirectory
