// How setting values of the definition file are read.
//   number: the leading decimal literal of the text (blanks before it skipped;
//           sign, digits, decimal point, exponent); 0 when there is none
//   flag:   true when that number is not 0
//   integer: that number rounded to the nearest whole number, halves to even
#pragma once

#include <string>

namespace tovak {

double ValueNumber(const std::wstring& text);
bool ValueFlag(const std::wstring& text);
long long ValueInteger(const std::wstring& text);

}  // namespace tovak
