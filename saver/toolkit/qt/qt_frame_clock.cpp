#include "toolkit/qt/qt_frame_clock.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <thread>

#include "toolkit/display_refresh.h"
#include "toolkit/toolkit.h"

bool QtFrameClock::Paces() {
  const QString platform = QGuiApplication::platformName();
  return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

QtFrameClock::Clock::duration QtFrameClock::RefreshInterval(const QScreen* screen) {
  return toolkit::RefreshPeriodOf(screen != nullptr ? screen->refreshRate() : 0.0);
}

void QtFrameClock::HandleEventsUntil(Clock::time_point until) {
  QTimer wake;
  wake.setTimerType(Qt::PreciseTimer);
  wake.setSingleShot(true);
  for (;;) {
    const Clock::duration left = until - Clock::now();
    if (left <= Clock::duration::zero() || toolkit::ProgramHasEnded()) return;
    // Qt's timers count whole milliseconds: the event loop sleeps for those,
    // and the last fraction of one is slept here, so the wait ends neither
    // early nor late and never spins.
    const auto whole = std::chrono::floor<std::chrono::milliseconds>(left);
    if (whole.count() == 0) {
      std::this_thread::sleep_until(until);
      return;
    }
    wake.start(whole);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
}

void QtFrameClock::Presented(Clock::time_point at, Clock::duration interval) {
  if (at < taken_) return;
  taken_ = toolkit::RefreshTaking(at, taken_ + interval * ((at - taken_) / interval + 1), interval);
}
