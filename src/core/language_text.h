// The text table of Setup's windows: text number n of a language is the string
// base + n (English 101, French 201 ... Russian 1201) of the running program's
// string table (resources/setup_texts.rc). The program hands its table over
// once at start-up; the tests hand over the same script.
#pragma once

#include <string>

namespace tovak {

constexpr int kLanguageEnglish = 100;
constexpr int kLanguageJapanese = 800;
constexpr int kLanguageRussian = 1200;
constexpr int kLanguagePortuguese = 700;

constexpr int kLanguageTextCount = 86;

// The string with that id in the program's string table; empty when the table
// holds none.
using LanguageTextSource = std::wstring (*)(int stringId);

// Where LanguageText reads from, for the rest of the process. Until a source is
// set every text is empty.
void SetLanguageTextSource(LanguageTextSource source);

// Entry n (1 to 86) of the language whose base is given; a number the table
// does not hold gives an empty text, which leaves a control's text as it was.
// A base of 0 counts as English.
std::wstring LanguageText(int languageBase, int n);

// The language (1 to 12) a keyword of USELANGUAGE names, in upper case; 0 for
// none. Portuguese answers to "PORTUGESE" and to "PORTUGUESE".
int LanguageOfKeyword(const std::wstring& keyword);

// The language of the run (its base): USELANGUAGE (1 to 12, 999 "CHOOSE", 0
// absent) or else the system's language id (GetSystemDefaultLangID) with the
// languages DISABLELANGUAGE names (by either keyword) left out; English
// when nothing matches. "CHOOSE" keeps `previousLanguage`, the choice made
// before the definition file was read.
int SelectLanguage(int useLanguage, const std::wstring& disableLanguage, int systemLangId, int previousLanguage);

// The base of the language a Windows language id names; 0 when it is none of the twelve.
int LanguageBaseOfLangId(int langId);

}  // namespace tovak
