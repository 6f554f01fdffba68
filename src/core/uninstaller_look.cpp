#include "core/uninstaller_look.h"

#include "core/text_case.h"

namespace tovak {
namespace {

bool HasWord(const UninstallerLook& look, const wchar_t* word) {
  return ContainsNoCase(look.uninstDiag, word);
}

// The face before the language: Segoe UI with ClearType from Vista on, Arial
// otherwise, unless UNINSTDIAG names one.
FontChoice LatinFont(const UninstallerLook& look, bool bold) {
  const bool vista = look.major == 6 && look.minor == 0;
  const bool seven = look.major > 6 || (look.major == 6 && look.minor > 0);
  enum { Arial, Vista, Seven } kind = Arial;
  if (look.clearType && vista) kind = Vista;
  if (look.clearType && seven) kind = Seven;
  if (HasWord(look, L"FONTXP")) kind = Arial;
  else if (HasWord(look, L"FONTVISTA")) kind = Vista;
  else if (HasWord(look, L"FONT7")) kind = Seven;
  FontChoice font;
  font.bold = bold;
  if (kind == Arial) {
    font.face = L"ARIAL";
    font.fallback = L"MS SANS SERIF";
  } else {
    font.face = kind == Seven && bold ? L"Segoe UI Semibold" : L"Segoe UI";
    font.fallback = L"ARIAL";
  }
  return font;
}

}  // namespace

FontChoice UninstallerFont(const UninstallerLook& look, bool bold) {
  FontChoice font = LatinFont(look, bold);
  struct LanguageFont {
    int base;
    const wchar_t* face;  // none: the face is kept
    int charset;
  };
  static const LanguageFont kLanguages[] = {
      {800, L"\xFF2D\xFF33 \xFF30\x30B4\x30B7\x30C3\x30AF", 128},  // MS P Gothic
      {900, L"\xAD74\xB9BC", 129},                                  // Gulim
      {1000, L"\x65B0\x7D30\x660E\x9AD4", 136},                     // PMingLiU
      {1100, L"\x5B8B\x4F53", 134},                                 // SimSun
      {1200, nullptr, 204},
  };
  for (const LanguageFont& language : kLanguages) {
    if (language.base != look.languageBase) continue;
    font.points = 12;
    font.charset = language.charset;
    if (language.face) {
      font.face = language.face;
      font.fallback.clear();
    }
  }
  return font;
}

bool UsesVistaLook(const UninstallerLook& look) { return look.major >= 6 && !HasWord(look, L"FONTXP"); }

}  // namespace tovak
