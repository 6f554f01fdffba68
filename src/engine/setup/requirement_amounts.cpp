/*
 * Splits a required text into a number and its unit letter, then compares it with a measured
 * amount held as hundredths plus a unit. Only M and G are compared numerically; every pairing
 * involving B or K is decided by its units alone.
 */
#include "engine/setup/requirement_amounts.h"

#include <cmath>
#include <cwchar>

#include "core/text_case.h"

namespace tovak {
namespace {

// The number and unit of a required text; unit 0 when it has none.
struct Required {
  double value = 0;
  wchar_t unit = 0;
};

Required ParseRequired(const std::wstring& text) {
  Required required;
  std::wstring upper = ToUpper(text);
  // The first B, K, M or G is the unit and the text before it is the number; anything after it is
  // ignored. For example, "1,5g" becomes unit G and number "1.5". A text with none of these
  // letters leaves unit 0.
  std::size_t unitAt = upper.find_first_of(L"BKMG");
  if (unitAt == std::wstring::npos) return required;
  required.unit = upper[unitAt];
  std::wstring number = upper.substr(0, unitAt);
  for (wchar_t& c : number)
    if (c == L',') c = L'.';
  // wcstod stops at the first character it cannot read, so a number it cannot parse gives 0.
  required.value = std::wcstod(number.c_str(), nullptr);
  return required;
}

bool Satisfies(double measured, double required, AmountKind kind) {
  return kind == AmountKind::Memory ? measured >= required : measured > required;
}

}  // namespace

int AmountTest(const Amount& measured, const std::wstring& requiredText, AmountKind kind) {
  // A measure of 0 hundredths means unknown, and the test is passed.
  if (measured.hundredths == 0) return -1;
  const bool measuredSmall = measured.unit == L'K' || measured.unit == L'B';
  // A measure in K or B fails a disk-space test and counts as unknown for memory.
  if (measuredSmall) return kind == AmountKind::DiskSpace ? 0 : -1;
  const Required required = ParseRequired(requiredText);
  if (required.unit == 0) return 0;
  // A requirement in K or B is met by any measure in M or G.
  if (required.unit == L'K' || required.unit == L'B') return 1;
  const double value = measured.hundredths / 100.0;
  if (required.unit == L'M') {
    if (measured.unit == L'M') return Satisfies(value, required.value, kind) ? 1 : 0;
    if (required.value < 1000) return 1;
    // A requirement of 1000M or more is compared in G, rounded to a tenth: 1536M gives 1536/100 =
    // 15.36, rounded to 15, divided by 10 = 1.5. A memory measure of 160 hundredths of a G (1.6)
    // then passes.
    const double inG = std::round(required.value / 100.0) / 10.0;
    return Satisfies(value, inG, kind) ? 1 : 0;
  }
  // A requirement in G is never met by a measure in M.
  if (measured.unit == L'M') return 0;
  return Satisfies(value, required.value, kind) ? 1 : 0;
}

}  // namespace tovak
