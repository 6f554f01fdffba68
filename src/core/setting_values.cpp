/*
 * Turns a setting's text into a number by copying its leading decimal literal into a narrow string
 * and passing that to strtod. The flag and integer readings are both built on that number.
 */
#include "core/setting_values.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace tovak {

double ValueNumber(const std::wstring& text) {
  std::size_t i = text.find_first_not_of(L" \t");
  if (i == std::wstring::npos) return 0;
  std::string literal;
  auto digits = [&] {
    std::size_t start = i;
    while (i < text.size() && text[i] >= L'0' && text[i] <= L'9') literal += static_cast<char>(text[i++]);
    return i > start;
  };
  if (text[i] == L'+' || text[i] == L'-') literal += static_cast<char>(text[i++]);
  bool whole = digits();
  bool fraction = false;
  if (i < text.size() && text[i] == L'.') {
    literal += '.';
    ++i;
    fraction = digits();
  }
  // A lone sign or point, as in "-" or ".", gives 0.
  if (!whole && !fraction) return 0;
  // An exponent is taken only when a digit follows the 'e' and its optional sign, so "2e" and
  // "2e+" read as 2.
  if (i + 1 < text.size() && (text[i] == L'e' || text[i] == L'E')) {
    std::size_t k = i + 1;
    if (text[k] == L'+' || text[k] == L'-') ++k;
    if (k < text.size() && text[k] >= L'0' && text[k] <= L'9') {
      literal += 'e';
      literal.append(text.begin() + static_cast<long>(i + 1), text.begin() + static_cast<long>(k));
      i = k;
      digits();
    }
  }
  double value = std::strtod(literal.c_str(), nullptr);
  // An overflow such as "1e400" gives 0 rather than infinity.
  return std::isfinite(value) ? value : 0;
}

bool ValueFlag(const std::wstring& text) { return ValueNumber(text) != 0; }

long long ValueInteger(const std::wstring& text) {
  double v = std::nearbyint(ValueNumber(text));  // the default rounding mode rounds halves to even
  // Values beyond about ±9e18 would not fit in a long long, so they give 0.
  if (v > 9.0e18 || v < -9.0e18) return 0;
  return static_cast<long long>(v);
}

}  // namespace tovak
