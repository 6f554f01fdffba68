// Setup.exe's own path and version resource, read from the running program.
#pragma once

#include "engine/setup/setup_startup.h"

namespace tovak::setup {

SetupIdentity ReadSetupIdentity();

}  // namespace tovak::setup
