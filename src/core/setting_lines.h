// The line rule shared by the readers of the definition file's sections: a
// key counts anywhere in the trimmed, upper-cased line (or only at its start
// where a table says so), and its value is the trimmed line after the key.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "core/installer_state.h"

namespace tovak {

struct Key {
  const wchar_t* key;
  bool atStart;
  std::function<void(const std::wstring& value)> apply;
};

// Setters for a table's keys: the value as a flag, a whole number, as read, or trimmed.
std::function<void(const std::wstring&)> FlagInto(bool& field);
std::function<void(const std::wstring&)> NumberInto(long long& field);
std::function<void(const std::wstring&)> TextInto(std::wstring& field);
std::function<void(const std::wstring&)> TrimmedInto(std::wstring& field);

constexpr std::size_t kNoClosingLine = static_cast<std::size_t>(-1);

// The value of `key` in a line, or false when the line does not hold it.
// A place where `key` is only part of a longer key of `table` does not count,
// so "UNINSTDIAG:" is never read as "INSTDIAG:".
bool FindKey(const std::wstring& line, const wchar_t* key, bool atStart, std::wstring& value,
             const std::vector<Key>& table = {});
// Every key of the table is tried on the line, in the table's order.
void ApplyKeys(const std::wstring& line, const std::vector<Key>& keys);
// Visits the lines between a section's tags, with their 1-based numbers or without.
void ForEachNumberedLine(const SectionRange& r, const std::vector<std::wstring>& lines,
                         const std::function<void(int n, const std::wstring& line)>& visit);
void ForEachLine(const SectionRange& r, const std::vector<std::wstring>& lines,
                 const std::function<void(const std::wstring&)>& visit);
// Empties the lines of the section that name "<UPGRADEFOLDER>" (used when no upgrade target was found).
void BlankUpgradeFolderLines(const SectionRange& r, std::vector<std::wstring>& lines);
// Index of the first line after `open` holding `closing`, if it lies at most
// `limit` lines below `open`; else kNoClosingLine.
std::size_t FindClosingLine(const std::vector<std::wstring>& lines, std::size_t open, const wchar_t* closing,
                            std::size_t limit);

}  // namespace tovak
