// What the backends take of a display's refreshes: the period of the rate
// a display reports, and the refresh that takes a picture handed over.
#pragma once

#include "toolkit/tick_clock.h"

namespace toolkit {

// The rate a display is taken to refresh at when it reports none.
inline constexpr double kDefaultRefreshHz = 60.0;

// The time between two refreshes at the rate (in Hz) a display reports: at
// the default rate where it reports none (0), or one that no display runs at
// (below 1, above 1,000, or not a number).
Duration RefreshPeriodOf(double hz);

// Of a display's refreshes one period apart from `next`, the first refresh
// after `at`, the one that takes a picture handed over at `at`: `next`
// itself, unless the picture came less than half a period before it, which
// the display may take only at the refresh after.
TimePoint RefreshTaking(TimePoint at, TimePoint next, Duration period);

}  // namespace toolkit
