#include "core/name_pattern.h"

#include <gtest/gtest.h>

namespace tovak {
namespace {

TEST(NamePattern, Table) {
  struct Case {
    const wchar_t* name;
    const wchar_t* pattern;
    bool accepted;
  };
  const Case cases[] = {
      {L"anything", L"*.*", true},
      {L"report.txt", L"*.txt", true},
      {L"report.txt.bak", L"*.txt", false},  // the suffix ends the name
      {L"notes.txtx", L"*.txt", false},
      {L".txt", L"*.txt", true},
      {L"REPORT.TXT", L"*.txt", true},
      {L"report.doc", L"*.txt", false},
      {L"setup1.log", L"setup*.*", true},
      {L"Setup.exe", L"setup*.*", true},
      {L"mysetup.log", L"setup*.*", false},
      {L"log1.txt", L"log*.txt", true},
      {L"log1.doc", L"log*.txt", false},
      {L"x.txt", L"log*.txt", false},
      {L"log.txt.doc", L"log*.txt", false},
      {L"log.txt", L"log*.txt", true},
      {L"log.txt", L"log.*.txt", false},  // prefix and suffix may not overlap
      {L"readme.txt", L"README.TXT", true},  // no wildcard: that very name
      {L"readme.txt.bak", L"readme.txt", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NameMatchesPattern(c.name, c.pattern), c.accepted)
        << "case " << (&c - cases);
}

}  // namespace
}  // namespace tovak
