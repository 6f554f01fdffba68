/*
 * Looks a language base up in a fixed table and returns the face and character set its windows
 * need; a base not listed, such as 100, gets the default LanguageFont with applies false.
 */
#include "core/language_font.h"

namespace tovak {

LanguageFont LanguageFontFor(int languageBase) {
  struct Entry {
    int base;
    const wchar_t* face;  // none: the face is kept
    int charset;
  };
  static const Entry kFonts[] = {
      {800, L"\xFF2D\xFF33 \xFF30\x30B4\x30B7\x30C3\x30AF", 128},  // MS P Gothic
      {900, L"\xAD74\xB9BC", 129},                                  // Gulim
      {1000, L"\x65B0\x7D30\x660E\x9AD4", 136},                     // PMingLiU
      {1100, L"\x5B8B\x4F53", 134},                                 // SimSun
      {1200, nullptr, 204},
  };
  for (const Entry& entry : kFonts) {
    if (entry.base != languageBase) continue;
    LanguageFont font;
    font.applies = true;
    // Base 1200 has no face, so face stays empty and the control keeps its own.
    if (entry.face) font.face = entry.face;
    font.charset = entry.charset;
    return font;
  }
  return LanguageFont{};
}

}  // namespace tovak
