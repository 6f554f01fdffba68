// The in-memory machine of the tests, the counterpart of the real one.
#pragma once

#include "platform/machine.h"
#include "platform/memory/memory_environment.h"
#include "platform/memory/memory_file_system.h"
#include "platform/memory/memory_processes.h"
#include "platform/memory/memory_program_start.h"
#include "platform/memory/memory_registry.h"
#include "platform/memory/memory_shell.h"
#include "platform/memory/memory_system.h"
#include "platform/memory/memory_user_accounts.h"

namespace tovak::platform {

// The in-memory machine: every platform interface, wired together.
struct MemoryMachine {
  MemoryFileSystem files;
  MemoryRegistry registry;
  MemorySystem system{files, registry};
  MemoryProcesses processes{files, system};
  MemoryProgramStart programStart{files, system};
  MemoryUserAccounts accounts{programStart};
  MemoryShell shell{files};
  MemoryEnvironment environment;
  Machine machine{files, system, registry, processes, programStart, accounts, shell, environment};
};

}  // namespace tovak::platform
