#include "toolkit/qt/qt_frame_clock.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace {

constexpr double kDefaultRefreshHz = 60.0;

}  // namespace

bool QtFrameClock::Paces() {
  const QString platform = QGuiApplication::platformName();
  return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

QtFrameClock::Clock::duration QtFrameClock::RefreshInterval(const QScreen* screen) {
  double hz = screen != nullptr ? screen->refreshRate() : 0.0;
  // A screen that reports no rate, or a rate no display runs at.
  if (!std::isfinite(hz) || hz < 1.0 || hz > 1000.0) hz = kDefaultRefreshHz;
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / hz));
}

QtFrameClock::Clock::time_point QtFrameClock::TakenIfPresented(Clock::time_point at,
                                                               Clock::duration interval) const {
  if (at < taken_) return taken_;
  Clock::time_point next = taken_ + interval * ((at - taken_) / interval + 1);
  if (next - at < interval / 2) next += interval;
  return next;
}

void QtFrameClock::Presented(Clock::time_point at, Clock::duration interval) {
  taken_ = TakenIfPresented(at, interval);
}
