// The bundle of every platform interface that portable code is given: the
// real machine in the programs, the in-memory machine in the tests. Each
// program builds it once in its main and passes it down.
#pragma once

#include "platform/environment.h"
#include "platform/file_system.h"
#include "platform/processes.h"
#include "platform/program_start.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/system.h"
#include "platform/user_accounts.h"

namespace tovak::platform {

struct Machine {
  FileSystem& files;
  System& system;
  Registry& registry;
  Processes& processes;
  ProgramStart& programStart;
  UserAccounts& accounts;
  Shell& shell;
  Environment& environment;
};

}  // namespace tovak::platform
