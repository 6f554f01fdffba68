/*
 * Maps a GetSystemDEPPolicy value to whether DEP guards this process.
 */
#include "core/dep_policy.h"

namespace tovak {

int DepPolicyState(int policy) {
  switch (policy) {
    case 0:
    case 2: return 0;
    case 1:
    case 3: return 1;
    default: return 2;
  }
}

}  // namespace tovak
