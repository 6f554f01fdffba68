// The bundle of platform interfaces that portable code is given: the real
// machine in the programs, the in-memory machine in the tests.
#pragma once

#include "platform/file_system.h"
#include "platform/registry.h"
#include "platform/system.h"

namespace tovak::platform {

struct Machine {
  FileSystem& files;
  System& system;
  Registry& registry;
};

}  // namespace tovak::platform
