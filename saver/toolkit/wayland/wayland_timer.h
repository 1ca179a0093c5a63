// The periodic timers of the Wayland backend, kept in the event loop's own
// list: the loop sleeps until the earliest is due, to the nanosecond.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "toolkit/toolkit.h"

class WaylandTimer;

class WaylandTimers {
 public:
  using Clock = std::chrono::steady_clock;
  // The earliest time an enabled timer is due; none while all are off.
  std::optional<Clock::time_point> NextDue() const;
  // Fires every timer that is due, each once, through RunHandler.
  void FireDue();

 private:
  friend class WaylandTimer;
  std::vector<WaylandTimer*> timers_;
};

class WaylandTimer : public toolkit::Timer {
 public:
  WaylandTimer(WaylandTimers& timers, std::function<void()> onTick);
  ~WaylandTimer() override;

  void SetInterval(int milliseconds) override;
  void SetEnabled(bool enabled) override;
  bool Enabled() const override { return enabled_; }

 private:
  friend class WaylandTimers;
  void Restart();

  WaylandTimers& timers_;
  std::function<void()> onTick_;
  int interval_ = 0;
  bool enabled_ = false;
  WaylandTimers::Clock::time_point due_{};
};
