// Presenting on X: what the forms drew reaches their windows at the
// display's pace, at most one picture a refresh, paced on a grid of the
// display's refreshes that the Present extension keeps true; and whether the
// display shows anything: the monitors' DPMS power level, where the server
// has it, and the pace of Present's notices, which a screen that is off
// slows to a crawl (a server counts no refreshes of a monitor that is off).
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>

#include "toolkit/display_refresh.h"
#include "toolkit/x11/x11_events.h"

namespace x11 {

class X11Platform;

// The display's pace: a grid of refreshes, one period apart, moved onto a
// refresh the display reports now and then. A picture handed over between
// two refreshes is shown at the second; the next ordinary picture waits for
// it, so that no two fall into one refresh. A frame counts as taken at the
// first refresh at least half a period after it, so that one handed over
// just before a refresh, which the server may take only at the next, never
// lets the frame after it fall into the same one.
class FrameClock {
 public:
  void SetPeriod(Clock::duration period) { period_ = period; }
  Clock::duration Period() const { return period_; }
  // A refresh of the display took place at that time.
  void Refreshed(Clock::time_point at) { anchor_ = at; }
  void Presented(Clock::time_point at);
  // The refresh after that time, on the grid.
  Clock::time_point RefreshAfter(Clock::time_point at) const;
  // The refresh that shows the last picture.
  Clock::time_point Next() const { return next_; }
  Clock::time_point Taken() const { return taken_; }

 private:
  Clock::duration period_ = toolkit::RefreshPeriodOf(toolkit::kDefaultRefreshHz);
  Clock::time_point anchor_{};
  Clock::time_point next_{};
  Clock::time_point taken_{};
};

class Presenter {
 public:
  explicit Presenter(X11Platform& platform) : platform_(platform) {}

  // The display's refresh period, until the display says better.
  void SetPeriod(Clock::duration period) { frames_.SetPeriod(period); }

  // An ordinary yield: what was drawn goes to the windows when the next
  // refresh may show it, then the events are handled.
  void Yield();
  // A yield that ends a frame: the last picture is taken first, so that
  // this one falls into a refresh of its own, then this one is handed over
  // and taken, the events handled meanwhile.
  void YieldFrame();
  // The event loop is about to sleep: what waits is sent when its refresh
  // has come, and the client's copies of the pixels are let go.
  void BeforeSleep();
  // When the loop must wake to send the picture that waits, if any.
  std::optional<Clock::time_point> PictureDue() const;
  // A notice of the Present extension: true when the event is one.
  bool TakeNotice(const xcb_ge_generic_event_t* event);

  // The tick clock's refresh: the earliest time a picture drawn from now on
  // may go, a refresh after the one that waits to go, if any.
  Clock::time_point NextRefresh() const;
  // Whether the display shows what the forms present: the monitors lit as
  // far as DPMS tells (asked every 10 s while lit, every 2 s while not),
  // and Present's notices coming at a display's pace (one asked and not
  // answered within a quarter of a second, or refreshes more than a tenth
  // of a second apart, tell a screen that shows nothing).
  bool Lit();
  // While the display shows nothing, when the loop must wake to look again
  // (a notice to ask, DPMS to ask): at most once a second.
  std::optional<Clock::time_point> PowerCheckDue() const;

  // The pace of refreshes below which a display counts as showing nothing,
  // and how long a notice may take.
  static constexpr Clock::duration kSlowestRefresh = std::chrono::milliseconds(100);
  static constexpr Clock::duration kLongestNotice = std::chrono::milliseconds(250);

 private:
  void FlushAll(bool frame);
  void AskRefresh(xcb_window_t window, Clock::time_point now, bool eager = false);
  void TakeRefresh(std::uint64_t ust, std::uint64_t msc);
  // Handles events until the display has taken the last picture sent.
  void HandleEventsUntilTaken();

  X11Platform& platform_;
  bool inFrames_ = false;
  bool awaitingFrame_ = false;
  FrameClock frames_;
  // With the Present extension the display tells, about once a second, when
  // a refresh took place and how many there have been: the grid keeps to
  // the display's own refreshes without a notification for each picture,
  // which would wake both the server and the saver once a refresh more.
  std::uint32_t presentSerial_ = 0;
  bool refreshAsked_ = false;
  Clock::time_point refreshAskedAt_{};
  bool refreshKnown_ = false;
  Clock::time_point refreshAt_{};
  std::uint64_t refreshCount_ = 0;
  // The last period the notices measured, and DPMS's word.
  Clock::duration measured_{};
  bool dpmsLit_ = true;
  Clock::time_point nextDpmsLook_{};
  bool lit_ = true;
};

}  // namespace x11
