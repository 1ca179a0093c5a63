// The X11 backend's event loop: one round reads what the server sent and
// what the end signals wrote, hands each event to the window of ours it
// concerns (input, through XInput 2's raw events, to the forms that take it),
// and runs the backend's calls that are due; between rounds it sleeps on the
// connection's socket until the next of them, or the time the tick clock
// gives. (The forms' timers are the tick clock's.)
#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "toolkit/toolkit.h"

namespace x11 {

using Clock = std::chrono::steady_clock;

class X11Platform;

// A window of ours that the event loop hands its events to.
class WindowOwner {
 public:
  virtual ~WindowOwner() = default;
  virtual void Handle(const xcb_generic_event_t* event) = 0;
};

class EventLoop {
 public:
  explicit EventLoop(X11Platform& platform) : platform_(platform) {}
  ~EventLoop();
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  // The end signals (toolkit/end_signals.h) wake the loop from now on; and
  // no longer.
  void CatchSignals();
  void ReleaseSignals();

  // Runs f at that time from the event loop (or a yield), unless the token
  // it returns is cancelled first.
  int Later(Clock::time_point at, std::function<void()> f);
  void Cancel(int token);

  void Register(xcb_window_t window, WindowOwner* owner);
  void Unregister(xcb_window_t window);
  bool Registered(xcb_window_t window) const;

  // Handles every event that comes, sleeping in between, until the time or
  // the end of the program.
  void HandleEventsUntil(Clock::time_point until);
  // One round: reads what the server sent, runs what is due; with a
  // deadline, first sleeps until an event comes or it passes.
  void Round(std::optional<Clock::time_point> sleepUntil);

 private:
  struct Pending {
    int token;
    Clock::time_point at;
    std::function<void()> f;
  };

  void Dispatch(const xcb_generic_event_t* event);
  void DispatchInput(const xcb_ge_generic_event_t* event);
  void TakeSignals();
  void RunDue();
  std::optional<Clock::time_point> NextDeadline() const;

  X11Platform& platform_;
  int endSignals_ = -1;  // the descriptor of the end signals, or -1
  std::vector<Pending> later_;
  int nextToken_ = 1;
  Clock::time_point lastLook_{};
  std::vector<std::pair<xcb_window_t, WindowOwner*>> windows_;
};

}  // namespace x11
