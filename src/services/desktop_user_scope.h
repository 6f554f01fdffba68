// Acting as the desktop user for as long as the object lives, with the log
// lines that say so: what an elevated Setup looks up or writes for the
// interactive user (that user's shell folders, that user's hive) happens
// inside one of these. Without a user (null) nothing is done and nothing is
// logged, and the work runs as the account that runs the program.
//
// Ending the impersonation can fail, and the user's End decides what that
// means (Setup ends with exit code 30 through an exception from End). The
// scope lets such an exception through, unless another one is on its way
// already, which ends the run anyway.
#pragma once

#include "services/desktop_user.h"
#include "services/run_log.h"

namespace tovak {

class DesktopUserScope {
 public:
  DesktopUserScope(DesktopUser* user, RunLog& log);
  ~DesktopUserScope() noexcept(false);
  DesktopUserScope(const DesktopUserScope&) = delete;
  DesktopUserScope& operator=(const DesktopUserScope&) = delete;
  // Whether the user is being impersonated: false without a user, and when
  // impersonation failed (then no "Ending" line follows).
  bool Acting() const { return acting_; }

 private:
  DesktopUser* user_;
  RunLog& log_;
  bool acting_ = false;
  int unwinding_;  // exceptions on their way when the scope began
};

}  // namespace tovak
