/*
 * Steps the welcome splash's background fade and sizes the program name shown on it.
 */
#include "core/welcome_splash.h"

#include "core/language_text.h"

namespace tovak {

bool FadeTick(FadeColours& colours) {
  if (colours.red == 0) colours.red = 231;
  if (colours.green == 0) colours.green = 228;
  if (colours.blue == 0) colours.blue = 215;
  if (colours.red > 110) colours.red -= 15;
  if (colours.green >= 160) colours.green -= 10;
  if (colours.blue > 214 && colours.red < 238) colours.blue += 2;
  // Green stops at 158 after tick 7 and red at 96 after tick 9. Blue, rising by 2, passes 236 only
  // at tick 11, so blue ends the fade.
  return colours.red <= 110 && colours.green < 160 && colours.blue > 236;
}

int SplashNamePoints(int languageBase, const std::wstring& name) {
  std::size_t length = name.size();
  if (languageBase > kLanguagePortuguese || length <= 23) return 24;
  if (length <= 27) return 20;
  if (length <= 31) return 18;
  return 16;
}

}  // namespace tovak
