/*
 * Keeps the refresh grid on which pictures count as taken, advanced by Presented and merely
 * queried by TakenIfPresented.
 */
#include "toolkit/qt/qt_frame_clock.h"

#include <QGuiApplication>
#include <QScreen>

#include "toolkit/display_refresh.h"

bool QtFrameClock::Paces() {
  const QString platform = QGuiApplication::platformName();
  return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

QtFrameClock::Clock::duration QtFrameClock::RefreshInterval(const QScreen* screen) {
  return toolkit::RefreshPeriodOf(screen != nullptr ? screen->refreshRate() : 0.0);
}

QtFrameClock::Clock::time_point QtFrameClock::TakenIfPresented(Clock::time_point at,
                                                               Clock::duration interval) const {
  if (at < taken_) return taken_;
  // The candidate is the first grid point strictly after at: with taken_ at 100 ms, a 16 ms
  // interval and at 140, 40 / 16 truncates to 2, giving 148.
  return toolkit::RefreshTaking(at, taken_ + interval * ((at - taken_) / interval + 1), interval);
}

void QtFrameClock::Presented(Clock::time_point at, Clock::duration interval) {
  taken_ = TakenIfPresented(at, interval);
}
