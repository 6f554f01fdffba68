// The name test of file listings and pattern deletion. All comparisons ignore case.
//   "*.*"          every name
//   prefix "*" suffix   suffix = the pattern from "*." on, without the star (".txt");
//                  a name is accepted when it holds the suffix anywhere (so
//                  "report.txt.bak" matches "*.txt") and, with a prefix, begins with
//                  it and holds the suffix after it; "setup*.*" takes every name
//                  that begins with "setup"
//   anything else  that exact name
#pragma once

#include <string>

namespace tovak {

bool NameMatchesPattern(const std::wstring& name, const std::wstring& pattern);

}  // namespace tovak
