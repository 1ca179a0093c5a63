/*
 * Reads the number at the front of a text and ignores what follows it. Blanks are dropped first
 * wherever they stand, so "1 2" reads as 12. ReadNumber gathers the accepted characters for
 * from_chars and applies the sign last; DecimalOrder helps only when the value doesn't fit a
 * double. ReadInt16 rounds that result. Neither reports an error: text without a number gives 0.
 */
#include "number_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "toolkit/toolkit.h"

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n'; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The power of ten of the first non-zero digit of a number gathered below
// ("123" 2, "0.05" -2, "1e5" 5), saturated far beyond the double range.
long DecimalOrder(const std::string& number) {
  const std::size_t e = number.find('e');
  const std::string mantissa = number.substr(0, e);
  long exponent = 0;
  if (e != std::string::npos) {
    const char* first = number.data() + e + 1;
    const char* last = number.data() + number.size();
    // On overflow from_chars leaves exponent as it was, so the sign character picks the bound.
    if (std::from_chars(first, last, exponent).ec == std::errc::result_out_of_range) {
      exponent = *first == '-' ? -100000 : 100000;
    }
    exponent = std::clamp(exponent, -100000L, 100000L);
  }
  const std::size_t point = mantissa.find('.');
  const std::size_t integerDigits = point == std::string::npos ? mantissa.size() : point;
  const std::size_t firstSignificant = mantissa.find_first_not_of("0.");
  // Returning before the exponent is added keeps a zero mantissa from passing for a huge number.
  if (firstSignificant == std::string::npos) return -100000;  // zero
  // "0012.5" has 4 integer digits and its first significant one at index 2, giving 4 - 2 - 1 = 1;
  // "0.05" gives -(3 - 1) = -2.
  long order = firstSignificant < integerDigits
                   ? static_cast<long>(integerDigits - firstSignificant) - 1
                   : -static_cast<long>(firstSignificant - integerDigits);
  order = std::clamp(order, -100000L, 100000L);
  return order + exponent;
}

}  // namespace

double ReadNumber(std::u16string_view text) {
  std::u16string chars;
  chars.reserve(text.size());
  for (char16_t c : text) {
    if (!IsBlank(c)) chars += c;
  }

  // Gather the number in the form from_chars reads: [-]digits[.digits][e[-]digits].
  // from_chars ignores the locale, which Qt sets from the environment.
  std::string number;
  std::size_t i = 0;
  bool negative = false;
  if (i < chars.size() && (chars[i] == u'+' || chars[i] == u'-')) {
    negative = chars[i] == u'-';
    ++i;
  }
  bool digits = false;
  bool point = false;
  for (; i < chars.size(); ++i) {
    if (IsDigit(chars[i])) {
      number += static_cast<char>(chars[i]);
      digits = true;
    } else if (chars[i] == u'.' && !point) {
      // A second point ends the number: "1.2.3" reads as 1.2.
      number += '.';
      point = true;
    } else {
      break;
    }
  }
  if (!digits) return 0.0;
  if (i < chars.size() && (chars[i] == u'E' || chars[i] == u'e' || chars[i] == u'D' ||
                           chars[i] == u'd')) {
    std::size_t j = i + 1;
    std::string exponent = "e";
    // A plus is skipped, not copied, because the integer from_chars in DecimalOrder doesn't accept
    // one.
    if (j < chars.size() && (chars[j] == u'+' || chars[j] == u'-')) {
      if (chars[j] == u'-') exponent += '-';
      ++j;
    }
    const std::size_t firstDigit = j;
    for (; j < chars.size() && IsDigit(chars[j]); ++j) exponent += static_cast<char>(chars[j]);
    // An exponent without digits is dropped whole, so "5e+" reads as 5.
    if (j > firstDigit) number += exponent;
  }

  double value = 0.0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // Too large or too small for a double: which one, the decimal order of
    // the first significant digit tells.
    value = DecimalOrder(number) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return negative ? -value : value;
}

std::int16_t ReadInt16(std::u16string_view text) {
  // Rounding comes before the range check: 32767.4 is kept as 32767, while 32767.5 becomes 32768
  // and gives 0, not the nearest limit.
  const std::int64_t value = toolkit::RoundHalfEven(ReadNumber(text));
  if (value < std::numeric_limits<std::int16_t>::min() ||
      value > std::numeric_limits<std::int16_t>::max()) {
    return 0;
  }
  return static_cast<std::int16_t>(value);
}
