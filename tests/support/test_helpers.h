// Small helpers the tests share.
#pragma once

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/numbered_error.h"

namespace tovak::testing {

// The numbered error an action raises; number 0 ("no error") when it raises none.
inline NumberedError Caught(const std::function<void()>& action) {
  try {
    action();
  } catch (const NumberedError& e) {
    return e;
  }
  return NumberedError(0, L"", L"no error");
}

// The lines of a text cut at line feeds, as the definition file's lines are held.
inline std::vector<std::wstring> Lines(const std::wstring& text) {
  std::vector<std::wstring> lines;
  std::wistringstream in(text);
  for (std::wstring line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace tovak::testing
