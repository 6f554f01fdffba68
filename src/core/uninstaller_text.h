// The uninstaller's text table and how it chooses its language. Text n of a
// language is the program's string resource base + n (English 101 ...
// Russian 1219); the windows read them.
#pragma once

#include <string>

namespace tovak {

constexpr int kUninstallerTextCount = 19;

// The string id of text n (1 to 19) of a language (base 0 counts as
// English); 0 for a number the table does not hold.
int UninstallerTextId(int languageBase, int n);

// The language base of the uninstaller's windows.
//  - UNINSTDIAG holding "LANG": LANGUAGE as stored;
//  - else the system language id when it is one of the twelve languages;
//  - else LANGUAGE when it names one, else English.
// LANGUAGE is the language's number (1 to 12) as Setup writes it, or a base.
// `systemLangId` 0 means Windows could not tell; the caller then passes the
// id read from the user's locale, or 0 when there is none either.
int UninstallerLanguageBase(const std::wstring& uninstDiag, int language, int systemLangId);

// A locale value as the registry stores it ("00000409"): its leading number,
// whose decimal digits are read as hexadecimal digits (0x409). 0 when none.
int LocaleValueToLangId(const std::wstring& value);

}  // namespace tovak
