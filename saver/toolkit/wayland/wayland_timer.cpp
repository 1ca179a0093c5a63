/*
 * Timers enter themselves in a shared list when made and leave it when destroyed; the list gives
 * the earliest due time to wait for and fires those that are due, so it must outlive its timers.
 */
#include "toolkit/wayland/wayland_timer.h"

#include <algorithm>

std::optional<WaylandTimers::Clock::time_point> WaylandTimers::NextDue() const {
  std::optional<Clock::time_point> next;
  for (const WaylandTimer* timer : timers_) {
    if (timer->enabled_ && (!next || timer->due_ < *next)) next = timer->due_;
  }
  return next;
}

void WaylandTimers::FireDue() {
  const Clock::time_point now = Clock::now();
  // A handler may make, end, switch or restart timers: each one due now is
  // looked up again before it fires.
  for (WaylandTimer* timer : std::vector<WaylandTimer*>(timers_)) {
    // Compares addresses only: a timer ended by an earlier handler is found missing here before
    // its pointer is followed.
    if (std::find(timers_.begin(), timers_.end(), timer) == timers_.end()) continue;
    if (!timer->enabled_ || timer->due_ > now) continue;
    // Restarted before its handler, so an interval set there stands. Missed ticks are not made up:
    // 35 ms late at 10 ms, it fires once.
    timer->Restart();
    toolkit::RunHandler(timer->onTick_);
    if (toolkit::ProgramHasEnded()) return;
  }
}

WaylandTimer::WaylandTimer(WaylandTimers& timers, std::function<void()> onTick)
    : timers_(timers), onTick_(std::move(onTick)) {
  timers_.timers_.push_back(this);
}

WaylandTimer::~WaylandTimer() { std::erase(timers_.timers_, this); }

void WaylandTimer::SetInterval(int milliseconds) {
  interval_ = std::max(0, milliseconds);
  if (enabled_) Restart();
}

void WaylandTimer::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (enabled) Restart();
}

void WaylandTimer::Restart() {
  due_ = WaylandTimers::Clock::now() + std::chrono::milliseconds(interval_);
}
