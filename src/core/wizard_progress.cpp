/*
 * Pure steps for the progress screen: the themed and classic indicators, the percent label, and
 * the wait after a short install. ClassicProgressStep returns the new state, which the caller
 * passes back for the next step.
 */
#include "core/wizard_progress.h"

namespace tovak {

int ThemedProgressStep(int value, int maximum) {
  // Example: at 98 of 100 it stays at 98.
  return value + 5 <= maximum ? value + 5 : value;
}

ClassicProgress ClassicProgressStep(ClassicProgress p) {
  p.value += p.step;
  // Example: 95 with step 5 becomes 100 with step -5.
  if (p.value >= p.maximum) {
    p.value = p.maximum;
    if (p.step > 0) p.step = -p.step;
  } else if (p.value <= 0) {
    p.value = 0;
    if (p.step < 0) p.step = -p.step;
  }
  return p;
}

std::wstring ProgressPercentText(int value, int maximum) {
  // Truncates, so 2 of 3 gives "66%". A zero maximum gives "0%".
  int percent = maximum > 0 ? static_cast<int>(static_cast<long long>(value) * 100 / maximum) : 0;
  return std::to_wstring(percent) + L"%";
}

MinimumDisplay MinimumDisplayTime(double installSeconds, bool animationOff, bool progressIndicatorOn) {
  MinimumDisplay display;
  // Example: 1 second with animation on waits 4000 ms.
  if (installSeconds >= 3) return display;
  display.waitMs = animationOff ? 1000 : 3000;
  if (installSeconds < 1.5) display.waitMs += 1000;
  if (progressIndicatorOn) {
    display.extraStep = true;
    display.afterStepMs = 1000;
  }
  return display;
}

}  // namespace tovak
