#include "services/desktop_user_scope.h"

namespace tovak {

DesktopUserScope::DesktopUserScope(DesktopUser* user, RunLog& log) : user_(user), log_(log) {
  if (!user_) return;
  log_.Line(L" - Starting Impersonation");
  acting_ = user_->Begin();
}

DesktopUserScope::~DesktopUserScope() {
  if (!acting_) return;
  user_->End();
  log_.Line(L" - Ending Impersonation");
}

}  // namespace tovak
