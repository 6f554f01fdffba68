// Windows' pending file rename operations (MoveFileExW with
// MOVEFILE_DELAY_UNTIL_REBOOT): a file moved over its target, or a file or an
// empty folder deleted, at the next restart. Windows carries them out in the
// order in which they were registered, without file-system redirection. Both
// programs use these; only Setup keeps a log.
#pragma once

#include <cstdint>
#include <string>

#include "platform/machine.h"
#include "services/services.h"

namespace tovak {

// The short (8.3) form of an existing path; empty when the path does not exist.
std::wstring ShortPathOf(platform::FileSystem& files, const std::wstring& path);

// A target as the restart will see it. A 32-bit program on 64-bit Windows
// whose redirection is on means the 32-bit system folder where it names
// `systemFolder`: its first occurrence (in any case) is replaced.
std::wstring RestartTargetOf(Services& services, const std::wstring& systemFolder, const std::wstring& target);

// Registers a restart move of `source` onto `target` (replacing it), or a
// restart delete of `source` when `target` is empty; `target` is corrected
// for the restart as RestartTargetOf says. `platformId` is Windows' platform
// id: nothing happens outside the NT family (2). Windows 2000 is given the
// short forms of both paths, and no log line is written for its moves. True
// when Windows took the operation; failures are not raised. What is
// registered goes to the run's log.
bool ScheduleRestartReplace(platform::Machine& machine, Services& services, uint32_t platformId,
                            const std::wstring& systemFolder, const std::wstring& source, const std::wstring& target);
// The same for a target already as the restart sees it.
bool RegisterRestartMove(platform::Machine& machine, Services& services, uint32_t platformId,
                         const std::wstring& source, const std::wstring& restartTarget);
// A restart delete of a path that need not exist yet (a file that only the
// restart will put there), named by its long form.
bool RegisterRestartDelete(platform::Machine& machine, Services& services, uint32_t platformId,
                           const std::wstring& path);

}  // namespace tovak
