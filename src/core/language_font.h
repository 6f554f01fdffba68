// The font a language's texts need on a window: the Japanese, Korean and both
// Chinese tables are written for their own fonts, whose names are themselves
// in those scripts; Russian keeps the window's face and asks for its Cyrillic
// character set.
#pragma once

#include <string>

namespace tovak {

struct LanguageFont {
  bool applies = false;  // false: the window keeps its fonts as designed
  std::wstring face;     // empty: the control's own face is kept
  int charset = 1;       // DEFAULT_CHARSET for the languages that need none
};

// The language font for a language base (100 English ... 1200 Russian).
LanguageFont LanguageFontFor(int languageBase);

}  // namespace tovak
