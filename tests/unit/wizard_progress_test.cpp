/*
 * Checks the progress helpers of the install wizard: the themed bar's step, the classic indicator
 * that bounces between 0 and its maximum, the percent text, and how long a short install keeps its
 * screen up.
 */
#include "core/wizard_progress.h"

#include <gtest/gtest.h>

#include <vector>

namespace tovak {
namespace {

TEST(WizardProgress, ThemedControlRisesByFiveUpToItsMaximum) {
  EXPECT_EQ(ThemedProgressStep(0, 100), 5);
  EXPECT_EQ(ThemedProgressStep(95, 100), 100);
  EXPECT_EQ(ThemedProgressStep(100, 100), 100);
  EXPECT_EQ(ThemedProgressStep(97, 100), 97);  // a step that would pass the maximum is not taken
}

// With a step of 5 from 0, the 20th value reaches 100 and the step turns negative. Twenty more
// steps reach 0, then it climbs again, so the 45th value is 25.
TEST(WizardProgress, ClassicIndicatorRunsBackAndForth) {
  ClassicProgress p;
  std::vector<int> values;
  for (int i = 0; i < 45; ++i) {
    p = ClassicProgressStep(p);
    values.push_back(p.value);
  }
  EXPECT_EQ(values[0], 5);
  EXPECT_EQ(values[19], 100);  // turns at the maximum
  EXPECT_EQ(values[20], 95);
  EXPECT_EQ(values[39], 0);  // and at 0
  EXPECT_EQ(values[40], 5);
  EXPECT_EQ(values[44], 25);
  for (int v : values) EXPECT_TRUE(v >= 0 && v <= 100) << v;

  ClassicProgress odd{98, 100, 5};  // never beyond the ends
  // 98 plus 5 would pass 100, so the value stops at 100 and the step flips to -5.
  odd = ClassicProgressStep(odd);
  EXPECT_EQ(odd.value, 100);
  EXPECT_EQ(odd.step, -5);
}

TEST(WizardProgress, PercentText) {
  EXPECT_EQ(ProgressPercentText(35, 100), L"35%");
  // The percent is the value over the maximum, so 50 of 200 gives 25; a zero maximum yields 0%.
  EXPECT_EQ(ProgressPercentText(50, 200), L"25%");
  EXPECT_EQ(ProgressPercentText(0, 0), L"0%");
}

TEST(WizardProgress, ShortInstallsStayOnScreenAWhile) {
  struct Case {
    double seconds;
    bool animationOff, progressOn;
    int waitMs;
    bool extraStep;
    int afterStepMs;
  };
  // Below 3 seconds a wait is added: with the animation off, 1000 ms at 2.9 and 1.5 seconds but
  // 2000 ms at 1.4; the animation on adds 2000 ms more. In these cases an extra progress step,
  // followed by 1000 ms, comes with the progress bar on and a wait. From 3 seconds on nothing is
  // added.
  const Case cases[] = {
      {2.9, true, true, 1000, true, 1000},   {2.9, false, true, 3000, true, 1000},
      {1.4, true, true, 2000, true, 1000},   {1.4, false, false, 4000, false, 0},
      {1.5, true, false, 1000, false, 0},    {3.0, false, true, 0, false, 0},
      {60.0, true, true, 0, false, 0},
  };
  for (const Case& c : cases) {
    MinimumDisplay d = MinimumDisplayTime(c.seconds, c.animationOff, c.progressOn);
    EXPECT_EQ(d.waitMs, c.waitMs) << c.seconds << " " << c.animationOff;
    EXPECT_EQ(d.extraStep, c.extraStep) << c.seconds << " " << c.progressOn;
    EXPECT_EQ(d.afterStepMs, c.afterStepMs) << c.seconds;
  }
}

}  // namespace
}  // namespace tovak
