// The package builder's reading of a plain definition file: its encoding and
// line ends, and whether Setup will read it. The checks run the very readers
// Setup runs, once for each of a set of Windows versions, since a condition
// block can hide a line on one Windows and not on another.
#pragma once

#include <string>
#include <vector>

#include "core/definition_file.h"

namespace tovak::pack {

// The definition bytes with CR LF line ends and a final CR LF, in their own
// encoding: Setup's line cutting drops the character before every line feed
// and the text after the last one. Works on the encoding's code units, so
// every other byte, the byte-order mark included, stays as it was.
struct CrLfBytes {
  std::string bytes;
  bool converted = false;  // a bare line feed was given its CR, or a final CR LF added
};
CrLfBytes ToCrLfLineEnds(const std::string& bytes, int encoding);

// The text as Setup decodes the unscrambled bytes: mark or UTF-8 sniffing,
// else ANSI (Windows-1252 here), the mark removed, cut at the first NUL.
std::wstring DecodeDefinitionText(const std::string& bytes, int encoding);

// A problem Setup would report: the file's 1-based line, 0 when the problem
// belongs to no one line; the message as Setup shows it; the Windows versions
// it shows on ("XP, 7", or "every Windows checked but XP"), empty when it
// shows on every one checked.
struct DefinitionCheckProblem {
  int line = 0;
  std::wstring message;
  std::wstring windows;
};

// Runs Setup's reading of the text (lines, conditions, sections, both
// settings passes with MISCELLANEOUS, and the item sections) for each checked
// Windows version. Warnings Setup shows and goes on after are added to `warnings`.
std::vector<DefinitionCheckProblem> CheckDefinition(const std::wstring& text, std::vector<std::wstring>& warnings);

// The lines as kept when every Windows condition holds, with the file line of
// each: the lines whose items the package must carry.
struct NumberedLines {
  std::vector<std::wstring> lines;
  std::vector<int> fileLines;  // 1-based, one for each entry of `lines`
};
NumberedLines LinesWhenEveryConditionHolds(const std::wstring& text);

}  // namespace tovak::pack
