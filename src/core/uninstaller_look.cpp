/*
 * Chooses the uninstaller's font and look from the Windows version, ClearType, the language and
 * the words of UNINSTDIAG. LatinFont settles the face, and UninstallerFont lays any language font
 * over it.
 */
#include "core/uninstaller_look.h"

#include "core/language_font.h"
#include "core/text_case.h"

namespace tovak {
namespace {

// A case-insensitive search of the whole UNINSTDIAG text, so a word counts wherever it stands.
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
  // FONTXP is tested first, so it wins over FONTVISTA and FONT7. Each of them overrides the
  // ClearType choice, e.g. FONT7 on Windows XP still gives Segoe UI.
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
  const LanguageFont language = LanguageFontFor(look.languageBase);
  if (!language.applies) return font;
  font.points = 12;
  font.charset = language.charset;
  // A language font without its own face keeps the Latin face and fallback, only at 12 points and
  // in the language's charset.
  if (!language.face.empty()) {
    font.face = language.face;
    font.fallback.clear();
  }
  return font;
}

bool UsesVistaLook(const UninstallerLook& look) { return look.major >= 6 && !HasWord(look, L"FONTXP"); }

}  // namespace tovak
