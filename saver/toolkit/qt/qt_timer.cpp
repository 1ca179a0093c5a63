#include "toolkit/qt/qt_timer.h"

#include "toolkit/qt/qt_platform.h"

QtTimer::QtTimer(std::function<void()> onTick) : onTick_(std::move(onTick)) {
  // A coarse timer may fire up to 5 % early; the tick interval is a minimum.
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &QtTimer::Fire);
}

void QtTimer::SetInterval(int milliseconds) { timer_.setInterval(milliseconds < 0 ? 0 : milliseconds); }

void QtTimer::SetEnabled(bool enabled) {
  if (enabled) {
    timer_.start();
  } else {
    timer_.stop();
  }
}

bool QtTimer::Enabled() const { return timer_.isActive(); }

void QtTimer::Fire() {
  if (!timer_.isActive()) return;
  toolkit::RunHandler(onTick_);
}
