// The text table of Setup's windows: text number n of a language is the entry
// base + n (English 101, French 201 ... Russian 1201). Only the English table
// is built in; every language reads it.
#pragma once

#include <string>

namespace tovak {

constexpr int kLanguageEnglish = 100;
constexpr int kLanguageJapanese = 800;
constexpr int kLanguageRussian = 1200;
constexpr int kLanguagePortuguese = 700;

// Entry n (1 to 86) of the language whose base is given; a number the table
// does not hold gives an empty text. A base of 0 counts as English.
std::wstring LanguageText(int languageBase, int n);

// The language of the run (its base): USELANGUAGE (1 to 12, 999 "CHOOSE", 0
// absent) or else the system's language id (GetSystemDefaultLangID) with the
// languages DISABLELANGUAGE names left out; English when nothing matches.
// "CHOOSE" keeps `previousLanguage`, the choice made before the definition
// file was read.
int SelectLanguage(int useLanguage, const std::wstring& disableLanguage, int systemLangId, int previousLanguage);

// The base of the language a Windows language id names; 0 when it is none of the twelve.
int LanguageBaseOfLangId(int langId);

}  // namespace tovak
