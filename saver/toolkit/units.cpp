// Rounding and the conversion of twips to pixels, the same in every backend.
#include <cmath>
#include <limits>

#include "toolkit/toolkit.h"

namespace toolkit {

std::int64_t RoundHalfEven(double value) {
  if (std::isnan(value)) return 0;
  // Beyond 2^63 the cast would be undefined; such values saturate.
  if (value >= 0x1.0p63) return std::numeric_limits<std::int64_t>::max();
  if (value < -0x1.0p63) return std::numeric_limits<std::int64_t>::min();
  // The integer part and the fraction are exact in binary, so the half is
  // seen exactly; no dependence on the floating-point rounding mode.
  double whole = std::floor(value);
  const double fraction = value - whole;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
  if (whole >= 0x1.0p63) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(whole);
}

int TwipsToPixels(double twips, double twipsPerPixel) {
  if (twipsPerPixel <= 0) return 0;
  const std::int64_t pixels = RoundHalfEven(twips / twipsPerPixel);
  if (pixels > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (pixels < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(pixels);
}

}  // namespace toolkit
