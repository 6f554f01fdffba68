/*
 * Maps text numbers to string ids and settles the uninstaller's language from UNINSTDIAG, the
 * stored LANGUAGE and the system's language id.
 */
#include "core/uninstaller_text.h"

#include "core/language_text.h"
#include "core/text_case.h"
#include "core/version_spec.h"

namespace tovak {

int UninstallerTextId(int languageBase, int n) {
  if (n < 1 || n > kUninstallerTextCount) return 0;
  // E.g. base 300, text 5 gives 305.
  return (languageBase != 0 ? languageBase : kLanguageEnglish) + n;
}

// LANGUAGE as Setup writes it, the language's number 1 to 12; a base (100
// to 1200) is taken as it is. 0 for anything else.
int StoredLanguageBase(int language) {
  if (language >= 1 && language <= 12) return language * 100;
  if (language >= 100 && language <= 1200 && language % 100 == 0) return language;
  return 0;
}

int UninstallerLanguageBase(const std::wstring& uninstDiag, int language, int systemLangId) {
  const int stored = StoredLanguageBase(language);
  // UNINSTDIAG is upper-cased first, so the LANG test is case-insensitive.
  if (ToUpper(uninstDiag).find(L"LANG") != std::wstring::npos) return stored != 0 ? stored : kLanguageEnglish;
  if (int base = LanguageBaseOfLangId(systemLangId)) return base;
  return stored != 0 ? stored : kLanguageEnglish;
}

int LocaleValueToLangId(const std::wstring& value) {
  // Goes through the decimal form: "00000409" has the leading number 409, whose digits 4, 0, 9
  // read in base 16 give 0x409. Leading zeros drop out on the way.
  const std::wstring digits = std::to_wstring(LeadingNumber(value));
  int id = 0;
  for (wchar_t c : digits) {
    if (c < L'0' || c > L'9') return 0;
    id = id * 16 + (c - L'0');
  }
  return id;
}

}  // namespace tovak
