// The tick clock: the forms' timers and the event loop, for every backend.
//
// A timer keeps its rules as logical times: it is off while its tick runs;
// the interval runs from the end of one tick to the start of the next;
// switching it on (or giving it an interval while on) starts the count anew.
// The clock runs those ticks as a fixed-timestep simulation against the
// display, as games do: each wakeup runs, in order, every tick whose logical
// start has come, and the backend then shows the latest state, once per
// refresh. So the ticks a second and each tick's step are those of a timer
// that woke the program for every tick, and the screen at each refresh shows
// what such a timer would have shown there; but two ticks may run in one
// wakeup, and meet real time only through what is shown.
//
// A tick's logical length is the real time it ran (a slide's steps wait for
// the display inside it), so a long tick delays the next one as it would
// have; the lateness of a wakeup is not counted, and is made up by the ticks
// that run in it.
//
// While no output that shows the forms is lit, the clock pauses: no tick,
// and no wakeup of its own; it resumes where it stopped.
//
// What the clock asks of a backend (Platform): its time (Now), a wait for
// the window system's events until a time (WaitForEvents), when the display
// can next take a picture (NextRefresh), and whether an output that shows
// the forms is lit (OutputsLit).
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace toolkit {

class Platform;
class Timer;

using TimePoint = std::chrono::steady_clock::time_point;
using Duration = std::chrono::steady_clock::duration;
// No time: a wait without a deadline, a display that says by an event.
inline constexpr TimePoint kNever = TimePoint::max();

class TickClock {
 public:
  explicit TickClock(Platform& backend) : backend_(backend) {}
  TickClock(const TickClock&) = delete;
  TickClock& operator=(const TickClock&) = delete;
  ~TickClock();

  std::unique_ptr<Timer> CreateTimer(std::function<void()> onTick);

  // The event loop: runs the ticks that are due, then waits for events until
  // the next wakeup, until Quit or the end of the program; returns the
  // status of either.
  int Run();
  // Leaves the loop that runs as soon as control returns to it.
  void Quit(int status);

  // Runs every tick whose logical start has come, in order, at most `most`
  // of them; none while the outputs are dark. Returns how many ran.
  std::size_t RunDue(std::size_t most = static_cast<std::size_t>(-1));
  // When the loop must wake for the next tick: its start, or the display's
  // next refresh if that comes later (so that the program wakes at most
  // once a refresh); kNever with no timer on, or while paused.
  TimePoint NextWakeup();

  // When the next tick is due, on the backend's clock, its refresh aside;
  // kNever with no timer on, or while paused.
  TimePoint NextTickAt() const;
  // The logical time: inside a tick, its start plus the time it has run.
  TimePoint LogicalNow() const;
  // Since when the ticks of this wakeup run (the backend's clock); none
  // between wakeups. A yield inside them shows nothing new until they have
  // all run, unless they have run for longer than a refresh.
  std::optional<TimePoint> BatchStarted() const { return batchStarted_; }
  bool Paused() const { return pausedAt_.has_value(); }
  // Ticks run and waits for events so far, for tests and benchmarks.
  long TicksRun() const { return ticksRun_; }
  long Waits() const { return waits_; }

  // Ticks later than this are not made up: the clock takes them from there,
  // as a timer woken that late would have (a stalled program, a machine
  // that slept).
  static constexpr Duration kMostLag = std::chrono::milliseconds(100);

 private:
  friend class ClockTimer;
  struct Entry {
    TickClock* clock = nullptr;  // null once the clock is gone
    std::function<void()> onTick;
    int interval = 0;
    bool enabled = false;
    bool running = false;
    TimePoint next{};  // logical
  };

  TimePoint Logical(TimePoint real) const { return real - offset_; }
  void Restart(Entry& entry) const;
  Entry* EarliestDue(TimePoint logicalNow);

  Platform& backend_;
  std::vector<std::shared_ptr<Entry>> timers_;
  Duration offset_{};                   // real minus logical, between ticks
  std::optional<TimePoint> pausedAt_;   // real
  std::optional<TimePoint> batchStarted_;
  // The tick that runs: its logical start and when it started for real.
  bool inTick_ = false;
  TimePoint tickLogical_{};
  TimePoint tickReal_{};
  bool running_ = false;  // inside Run
  bool quit_ = false;
  int status_ = 0;
  long ticksRun_ = 0;
  long waits_ = 0;
};

}  // namespace toolkit
