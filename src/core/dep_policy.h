// Whether data execution prevention guards programs such as ours, from the
// system's policy as GetSystemDEPPolicy gives it.
#pragma once

namespace tovak {

// 0 when DEP does not guard us: the policy is always off (0) or opt-in (2),
// which guards Windows' own programs only; 1 when it does: always on (1) or
// opt-out (3); 2 when unknown (no policy could be read, or one Windows did not
// have when this was written).
int DepPolicyState(int policy);

}  // namespace tovak
