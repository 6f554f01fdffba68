// A resource script's STRINGTABLE as the tests read it, so that the texts the
// programs carry live in one place, their scripts.
#pragma once

#include <map>
#include <string>

namespace tovak::test {

// The strings of a UTF-8 resource script by id: lines of the form
// `  id, "text"`, with "" for a quotation mark inside.
std::map<int, std::wstring> ParseStringTableScript(const char* utf8Script);

// The strings of Setup's script (resources/setup_texts.rc), built into the tests.
const std::map<int, std::wstring>& SetupStringTable();

// The string with that id in Setup's script; empty when there is none.
std::wstring SetupTableString(int id);

}  // namespace tovak::test
