/*
 * Holds the twelve languages' keywords and Windows language ids, and uses them to pick the run's
 * language and fetch its texts. SetLanguageTextSource stores a function pointer that LanguageText
 * later calls with base plus text number; until it is set every text is empty. SelectLanguage
 * tries an explicit USELANGUAGE first, then the previous choice for CHOOSE, then the system
 * language id matched against the table.
 */
#include "core/language_text.h"

#include <cstddef>

#include "core/text_case.h"

namespace tovak {
namespace {

LanguageTextSource textSource = nullptr;

struct Language {
  int base;
  const wchar_t* keyword;
  int primaryId;
  int sublanguages;             // bit n set: sublanguage n belongs to it (Chinese only)
  const wchar_t* usualKeyword;  // the usual spelling, where the keyword has another
};

// Portuguese's keyword is spelt without the U after the G; the usual spelling
// names it too.
constexpr Language kLanguages[] = {
    {100, L"ENGLISH", 9, 0, nullptr},          {200, L"FRENCH", 12, 0, nullptr},
    {300, L"SPANISH", 10, 0, nullptr},         {400, L"GERMAN", 7, 0, nullptr},
    {500, L"ITALIAN", 16, 0, nullptr},         {600, L"DUTCH", 19, 0, nullptr},
    {700, L"PORTUGESE", 22, 0, L"PORTUGUESE"}, {800, L"JAPANESE", 17, 0, nullptr},
    {900, L"KOREAN", 18, 0, nullptr},          {1000, L"CHINESE-TRAD", 4, 0x2A, nullptr},
    {1100, L"CHINESE-SIMP", 4, 0x14, nullptr}, {1200, L"RUSSIAN", 25, 0, nullptr},
};

bool NamedIn(const Language& language, const std::wstring& upperText) {
  return upperText.find(language.keyword) != std::wstring::npos ||
         (language.usualKeyword != nullptr && upperText.find(language.usualKeyword) != std::wstring::npos);
}

bool MatchesSystem(const Language& language, int langId) {
  // A Windows language id packs the primary language into its low 10 bits and the sublanguage into
  // the next 6; for example 0x0804 gives primary 4 and sublanguage 2.
  int primary = langId & 0x3FF;
  int sublanguage = (langId >> 10) & 0x3F;
  if (primary != language.primaryId) return false;
  // A zero mask accepts every sublanguage; otherwise bit n must be set, so sublanguage 2 passes
  // 1100's mask 0x14 but not 1000's 0x2A. The check for less than 31 keeps the shift within an
  // int's width.
  return language.sublanguages == 0 || (sublanguage < 31 && (language.sublanguages >> sublanguage) & 1);
}

}  // namespace

int LanguageBaseOfLangId(int langId) {
  for (const Language& language : kLanguages)
    if (MatchesSystem(language, langId)) return language.base;
  return 0;
}

void SetLanguageTextSource(LanguageTextSource source) { textSource = source; }

std::wstring LanguageText(int languageBase, int n) {
  if (textSource == nullptr || n < 1 || n > kLanguageTextCount) return std::wstring();
  // Text n of French is string 200 + n, so n 5 reads string 205.
  return textSource((languageBase != 0 ? languageBase : kLanguageEnglish) + n);
}

int LanguageOfKeyword(const std::wstring& keyword) {
  for (int i = 0; i < 12; ++i) {
    const Language& language = kLanguages[i];
    // The position plus one is the language number, so 1 is English and 12 Russian; SelectLanguage
    // turns such a number into its base by multiplying it by 100.
    if (keyword == language.keyword || (language.usualKeyword != nullptr && keyword == language.usualKeyword))
      return i + 1;
  }
  return 0;
}

int SelectLanguage(int useLanguage, const std::wstring& disableLanguage, int systemLangId, int previousLanguage) {
  constexpr int kChoose = 999;
  if (useLanguage >= 1 && useLanguage <= 12) return useLanguage * 100;
  if (useLanguage == kChoose && previousLanguage != 0) return previousLanguage;
  // For CHOOSE with no previous choice, the disabled list is ignored.
  std::wstring disabled = ToUpper(useLanguage == kChoose ? std::wstring() : disableLanguage);
  int chosen = 0;
  for (const Language& language : kLanguages) {
    // The loop keeps the last match, but at most one entry can match: the primary ids differ
    // except the two Chinese entries, whose masks share no bit.
    if (MatchesSystem(language, systemLangId) && !NamedIn(language, disabled)) {
      chosen = language.base;
    }
  }
  // A disabled or unlisted system language falls back to English.
  return chosen != 0 ? chosen : kLanguageEnglish;
}

}  // namespace tovak
