#include "core/dep_policy.h"

#include <gtest/gtest.h>

namespace tovak {
namespace {

TEST(DepPolicyState, EachPolicyTellsWhetherDepGuardsUs) {
  struct Case {
    int policy;
    int state;
  } cases[] = {
      {0, 0},   // always off
      {1, 1},   // always on
      {2, 0},   // opt-in: Windows' own programs only
      {3, 1},   // opt-out: every program not excluded
      {-1, 2},  // the policy could not be read
      {4, 2},   // a policy of a later Windows
  };
  for (const Case& c : cases) EXPECT_EQ(DepPolicyState(c.policy), c.state) << "policy " << c.policy;
}

}  // namespace
}  // namespace tovak
