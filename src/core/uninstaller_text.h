// The uninstaller's text table and how it chooses its language. Text n of a
// language is entry base + n (English 101 ... Russian 1201); like Setup's
// table, only English is built in so far and every language reads it.
#pragma once

#include <string>

namespace tovak {

constexpr int kUninstallerTextCount = 19;

// Text n (1 to 19) of the uninstaller; empty for a number it does not hold.
std::wstring UninstallerText(int languageBase, int n);

// The language base of the uninstaller's windows.
//  - UNINSTDIAG holding "LANG": LANGUAGE as stored;
//  - else the system language id when it is one of the twelve languages;
//  - else LANGUAGE when it is not 0, else English.
// `systemLangId` 0 means Windows could not tell; the caller then passes the
// id read from the user's locale, or 0 when there is none either.
int UninstallerLanguageBase(const std::wstring& uninstDiag, int language, int systemLangId);

// A locale value as the registry stores it ("00000409"): its leading number,
// whose decimal digits are read as hexadecimal digits (0x409). 0 when none.
int LocaleValueToLangId(const std::wstring& value);

}  // namespace tovak
