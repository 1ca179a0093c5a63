/*
 * Works out refresh times by plain arithmetic, keeping no state: a rate becomes a period, and a
 * hand-over time becomes a refresh.
 */
#include "toolkit/display_refresh.h"

#include <cmath>

namespace toolkit {

Duration RefreshPeriodOf(double hz) {
  if (!std::isfinite(hz) || hz < 1.0 || hz > 1000.0) hz = kDefaultRefreshHz;
  return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(1.0 / hz));
}

TimePoint RefreshTaking(TimePoint at, TimePoint next, Duration period) {
  // With a period of 16 and next at 100, a picture at 92 gets 100, one at 93 gets 116. At most one
  // period is added, however late `at` is.
  return next - at < period / 2 ? next + period : next;
}

}  // namespace toolkit
