// The wizard's progress indicator: one step of the themed control and of the
// classic indicator that runs back and forth, its percent text, and how long
// the progress screen stays after a short install.
#pragma once

#include <string>

namespace tovak {

// The themed control rises by 5 while that does not pass its maximum.
int ThemedProgressStep(int value, int maximum);

// The classic indicator moves by its step and turns round at the maximum and
// at 0, so that it keeps moving however many steps the install takes.
struct ClassicProgress {
  int value = 0;
  int maximum = 100;
  int step = 5;
};
ClassicProgress ClassicProgressStep(ClassicProgress progress);

// "35%": the value as a percent of the maximum.
std::wstring ProgressPercentText(int value, int maximum);

// What the window does after the install sequence so that a short install
// does not flash past: wait, then (with the progress indicator on) one more
// step and a further wait. Long installs wait for nothing.
struct MinimumDisplay {
  int waitMs = 0;
  bool extraStep = false;
  int afterStepMs = 0;
};
MinimumDisplay MinimumDisplayTime(double installSeconds, bool animationOff, bool progressIndicatorOn);

}  // namespace tovak
