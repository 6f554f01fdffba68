// The real machine: every platform interface over the Windows calls, built
// once in each program's main.
#pragma once

#include "platform/machine.h"
#include "platform/win32/win32_environment.h"
#include "platform/win32/win32_file_system.h"
#include "platform/win32/win32_processes.h"
#include "platform/win32/win32_program_start.h"
#include "platform/win32/win32_registry.h"
#include "platform/win32/win32_shell.h"
#include "platform/win32/win32_system.h"
#include "platform/win32/win32_user_accounts.h"

namespace tovak::platform {

struct Win32Machine {
  Win32FileSystem files;
  Win32System system;
  Win32Registry registry;
  Win32Processes processes;
  Win32ProgramStart programStart;
  Win32UserAccounts accounts;
  Win32Shell shell;
  Win32Environment environment;
  Machine machine{files, system, registry, processes, programStart, accounts, shell, environment};
};

}  // namespace tovak::platform
