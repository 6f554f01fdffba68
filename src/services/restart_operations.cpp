/*
 * Schedules files to be moved, replaced or deleted at the next restart through the file system's
 * delayed move, on NT only. The source goes to the move in its short form. On a WOW64 process with
 * redirection on, a target inside the given system folder is rewritten to the 32-bit system folder
 * first.
 */
#include "services/restart_operations.h"

#include "core/text_case.h"

namespace tovak {
namespace {

constexpr uint32_t kReplaceAtRestart = platform::kMoveDelayUntilReboot | platform::kMoveReplaceExisting;

bool Registered(platform::Machine& machine, const std::wstring& source, const std::wstring& target, uint32_t flags) {
  return machine.files.Move(source, target, flags) == platform::kOk;
}

}  // namespace

std::wstring ShortPathOf(platform::FileSystem& files, const std::wstring& path) {
  std::wstring out;
  if (path.empty() || files.ShortPath(path, out) != platform::kOk) return std::wstring();
  // The result is cut at its first NUL; an empty path or a failed lookup gives an empty string.
  return out.substr(0, out.find(L'\0'));
}

std::wstring RestartTargetOf(Services& services, const std::wstring& systemFolder, const std::wstring& target) {
  // The target stays as is unless the process runs under WOW64, redirection is on and a system
  // folder is given; only the first case-insensitive occurrence is replaced.
  if (!services.os.IsWow64() || services.redirection.IsDisabled() || systemFolder.empty()) return target;
  std::size_t at = FindNoCase(target, systemFolder);
  if (at == std::wstring::npos) return target;
  return target.substr(0, at) + services.os.SystemFolder32() + target.substr(at + systemFolder.size());
}

bool ScheduleRestartReplace(platform::Machine& machine, Services& services, uint32_t platformId,
                            const std::wstring& systemFolder, const std::wstring& source, const std::wstring& target) {
  return RegisterRestartMove(machine, services, platformId, source, RestartTargetOf(services, systemFolder, target));
}

bool RegisterRestartMove(platform::Machine& machine, Services& services, uint32_t platformId,
                         const std::wstring& source, const std::wstring& restartTarget) {
  const std::wstring shortSource = ShortPathOf(machine.files, source);
  const std::wstring shortTarget = ShortPathOf(machine.files, restartTarget);
  if (platformId != kPlatformNt) return false;
  if (restartTarget.empty()) {
    services.log.Line(L" - Reboot delete op: " + shortSource);
    return Registered(machine, shortSource, std::wstring(), platform::kMoveDelayUntilReboot);
  }
  const WindowsVersion& v = services.os.Version();
  // Windows 5.0 gets the short target and no log line; other versions get the full target.
  if (v.major == 5 && v.minor == 0) return Registered(machine, shortSource, shortTarget, kReplaceAtRestart);
  services.log.Line(L" - Reboot move op: " + shortSource + L"<TO>" + restartTarget);
  return Registered(machine, shortSource, restartTarget, kReplaceAtRestart);
}

bool RegisterRestartDelete(platform::Machine& machine, Services& services, uint32_t platformId,
                           const std::wstring& path) {
  if (platformId != kPlatformNt) return false;
  services.log.Line(L" - Reboot delete op: " + path);
  return Registered(machine, path, std::wstring(), platform::kMoveDelayUntilReboot);
}

}  // namespace tovak
