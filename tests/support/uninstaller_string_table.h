// The uninstaller's string table as its resource script holds it, for the
// tests' windows: text n of a language, read from the script built into the
// tests.
#pragma once

#include <string>

namespace tovak::test {

// Text n of the language; empty when the script does not hold it.
std::wstring UninstallerTableText(int languageBase, int n);

// The string with that resource id; empty when there is none.
std::wstring UninstallerTableString(int id);

}  // namespace tovak::test
