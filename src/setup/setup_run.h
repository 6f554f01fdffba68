// The run of Setup.exe from its start to EndSetup, over the real machine.
#pragma once

namespace tovak::setup {

// Returns the exit code the process ends with.
int RunSetup();

}  // namespace tovak::setup
