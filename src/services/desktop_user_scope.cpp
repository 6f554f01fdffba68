/*
 * Starts acting as the desktop user when constructed and stops when destroyed, logging both. The
 * count of uncaught exceptions taken at construction tells the destructor whether it runs during
 * unwinding.
 */
#include "services/desktop_user_scope.h"

#include <exception>
#include <string>

namespace tovak {

DesktopUserScope::DesktopUserScope(DesktopUser* user, RunLog& log)
    : user_(user), log_(log), unwinding_(std::uncaught_exceptions()) {
  if (!user_) return;
  log_.Line(L" - Starting Impersonation");
  acting_ = user_->Begin();
}

DesktopUserScope::~DesktopUserScope() noexcept(false) {
  if (!acting_) return;
  // While unwinding, End still runs, but its exception is swallowed and nothing is logged: a
  // second exception leaving a destructor would call std::terminate.
  if (std::uncaught_exceptions() > unwinding_) {
    try {
      user_->End();
    } catch (...) {  // the exception already on its way ends the run
    }
    return;
  }
  if (user_->End()) {
    log_.Line(L" - Ending Impersonation");
  } else {
    log_.Line(L" - ERROR: Could not stop acting as the desktop user (error " + std::to_wstring(user_->LastError()) +
              L"); what follows still runs as that user");
  }
}

}  // namespace tovak
