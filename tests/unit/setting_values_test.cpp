/*
 * Checks how setting text becomes a number, an integer and a flag. A leading number after blanks
 * is read and anything after it is ignored. Integers round half to even (2.5 to 2, 3.5 to 4). The
 * flag is true for any nonzero number. Text with no number, or out of range like 1e999, gives 0
 * and false.
 */
#include "core/setting_values.h"

#include <gtest/gtest.h>

namespace tovak {
namespace {

TEST(SettingValues, LeadingNumbersFlagsAndRounding) {
  struct Case {
    const wchar_t* text;
    double number;
    long long integer;
    bool flag;
  };
  const Case cases[] = {
      {L"1", 1, 1, true},         {L"  42 apples", 42, 42, true}, {L"0", 0, 0, false},
      {L"yes", 0, 0, false},      {L"", 0, 0, false},             {L"-3", -3, -3, true},
      {L"2.5", 2.5, 2, true},     {L"3.5", 3.5, 4, true},         {L".5", 0.5, 0, true},
      {L"1e3x", 1000, 1000, true}, {L"7e", 7, 7, true},           {L"0.0", 0, 0, false},
      {L"1e999", 0, 0, false},    {L"+", 0, 0, false},
  };
  for (const auto& c : cases) {
    // The row index in each message names the failing case.
    EXPECT_DOUBLE_EQ(ValueNumber(c.text), c.number) << "case " << (&c - cases);
    EXPECT_EQ(ValueInteger(c.text), c.integer) << "case " << (&c - cases);
    EXPECT_EQ(ValueFlag(c.text), c.flag) << "case " << (&c - cases);
  }
}

}  // namespace
}  // namespace tovak
