// One item line of a definition file, Setup's or the uninstaller's, as both
// readers take it apart:
//
//   line = text { keyword | tag text }      keyword "KEY:", tag "<TAG>" (any case)
//
// Keywords and tags are found in the trimmed line upper-cased; the texts
// between them are cut from the trimmed line at the same places, so they keep
// their case, and come out trimmed. Which tag ends which part is each
// reader's own grammar.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tovak {

struct TaggedLine {
  explicit TaggedLine(const std::wstring& line);

  // Where `tag` (upper case) begins at or after `from`; npos when it does not.
  std::size_t Find(const std::wstring& tag, std::size_t from = 0) const;
  bool Has(const std::wstring& tag) const;
  // Where the first of `tags` begins at or after `from`; npos when none does.
  std::size_t FindFirst(const std::vector<const wchar_t*>& tags, std::size_t from = 0) const;
  // The trimmed text from `begin` up to `end` (npos: to the end of the line);
  // empty when `begin` lies past the line.
  std::wstring Cut(std::size_t begin, std::size_t end = std::wstring::npos) const;

  std::wstring text;   // the line trimmed of blanks
  std::wstring upper;  // `text` upper-cased, position for position
};

// The position just after `tag` found at `at`.
std::size_t EndOf(std::size_t at, const std::wstring& tag);

}  // namespace tovak
