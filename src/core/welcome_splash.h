// The rules of the welcome splash: its background fade and the size of the
// program name.
#pragma once

#include <string>

namespace tovak {

struct FadeColours {
  int red = 0, green = 0, blue = 0;  // 0: not started, the start value is taken
};

// One tick of the fade (every 100 ms): moves the colours and tells whether
// the fade has ended. From the start colour RGB(231, 228, 215) it ends after
// 11 ticks at RGB(96, 158, 237).
bool FadeTick(FadeColours& colours);

// The point size of the program name on the splash: 24, smaller for long
// names in the languages up to Portuguese.
int SplashNamePoints(int languageBase, const std::wstring& name);

}  // namespace tovak
