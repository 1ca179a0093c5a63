#include "toolkit/x11/x11_present.h"

#include <xcb/present.h>

#include "toolkit/x11/x11_backend.h"
#include "toolkit/x11/x11_form.h"
#include "toolkit/x11/x11_picture_box.h"

namespace x11 {

Clock::time_point FrameClock::RefreshAfter(Clock::time_point at) const {
  // Whichever side of the last known refresh `at` lies.
  const Clock::duration since = at - anchor_;
  auto whole = since / period_;
  if (since < Clock::duration::zero() && since % period_ != Clock::duration::zero()) --whole;
  return anchor_ + period_ * (whole + 1);
}

void FrameClock::Presented(Clock::time_point at) {
  next_ = RefreshAfter(at);
  taken_ = toolkit::RefreshTaking(at, next_, period_);
}

void Presenter::Yield() {
  // The ticks of a wakeup are shown once they have drawn it all: a yield
  // halfway would show a step before and leave the last one a refresh;
  // unless they run for longer than a refresh.
  const std::optional<toolkit::TimePoint> batch = platform_.Ticks().BatchStarted();
  const bool ticksDrawing = batch && Clock::now() - *batch < frames_.Period();
  if (!inFrames_ && !ticksDrawing) FlushAll(false);
  platform_.Loop().Round(std::nullopt);
}

void Presenter::YieldFrame() {
  // A display that shows nothing takes no frame: the yield waits for it to
  // show again (toolkit::YieldFrame).
  if (!Lit()) return;
  inFrames_ = true;
  awaitingFrame_ = true;
  HandleEventsUntilTaken();
  if (!toolkit::ProgramHasEnded()) {
    FlushAll(true);
    platform_.Loop().Round(std::nullopt);
    HandleEventsUntilTaken();
  }
  awaitingFrame_ = false;
}

void Presenter::BeforeSleep() {
  if (!awaitingFrame_) inFrames_ = false;
  FlushAll(false);
  // Every picture is on the server: the client keeps none.
  for (X11PictureBox* box : platform_.Boxes()) box->ReleaseIdle();
  for (X11Form* form : platform_.Forms()) form->DropClientPixels();
}

std::optional<Clock::time_point> Presenter::PictureDue() const {
  if (inFrames_) return std::nullopt;
  for (X11Form* form : platform_.Forms()) {
    if (!form->HasDamage() || !form->Shown()) continue;
    // A tick due by the refresh after the next presents what waits, once
    // it has drawn: the picture takes no wakeup of its own.
    const Clock::time_point at = frames_.Next();
    if (platform_.Ticks().NextTickAt() > at + frames_.Period()) return at;
    return std::nullopt;
  }
  return std::nullopt;
}

void Presenter::FlushAll(bool frame) {
  const Clock::time_point now = Clock::now();
  if (!frame && now < frames_.Next()) return;
  bool sent = false;
  xcb_window_t shownOn = 0;
  for (X11Form* form : platform_.Forms()) {
    if (form->Present()) {
      sent = true;
      if (shownOn == 0) shownOn = form->Window();
    }
  }
  if (sent) {
    frames_.Presented(now);
    if (platform_.Link().PresentOpcode() >= 0 && shownOn != 0) AskRefresh(shownOn, now);
  }
  const bool wanted = platform_.Link().TakeFlushWanted();
  if (sent || wanted) xcb_flush(platform_.Link().Xcb());
}

void Presenter::AskRefresh(xcb_window_t window, Clock::time_point now, bool eager) {
  // One question at a time, about once a second (at once, eager); one that
  // the display never answers (a window gone) is given up after a while.
  constexpr auto kEvery = std::chrono::seconds(1);
  if (refreshAsked_ ? now - refreshAskedAt_ < kEvery
                    : !eager && refreshKnown_ && now - refreshAt_ < kEvery) {
    return;
  }
  // Told at the window's next refresh, with its time and count.
  xcb_present_notify_msc(platform_.Link().Xcb(), window, ++presentSerial_, 0, 1, 0);
  refreshAsked_ = true;
  refreshAskedAt_ = now;
}

bool Presenter::TakeNotice(const xcb_ge_generic_event_t* event) {
  const int opcode = platform_.Link().PresentOpcode();
  if (opcode < 0 || event->extension != opcode) return false;
  const auto* complete = reinterpret_cast<const xcb_present_complete_notify_event_t*>(event);
  if (event->event_type == XCB_PRESENT_COMPLETE_NOTIFY && complete->serial == presentSerial_) {
    TakeRefresh(complete->ust, complete->msc);
  }
  return true;
}

void Presenter::TakeRefresh(std::uint64_t ust, std::uint64_t msc) {
  refreshAsked_ = false;
  const Clock::time_point now = Clock::now();
  // The display's time is ours (the monotonic clock in microseconds) where
  // the two agree; else the notification's arrival is near enough.
  const Clock::time_point told{std::chrono::microseconds(ust)};
  const bool sameClock = told <= now && now - told < std::chrono::seconds(1);
  const Clock::time_point at = sameClock ? told : now;
  if (sameClock && refreshKnown_ && msc > refreshCount_ && at > refreshAt_) {
    const Clock::duration period = (at - refreshAt_) / static_cast<long long>(msc - refreshCount_);
    measured_ = period;
    if (period >= std::chrono::milliseconds(1) && period <= kSlowestRefresh) {
      frames_.SetPeriod(period);
    }
  }
  frames_.Refreshed(at);
  refreshKnown_ = true;
  refreshAt_ = at;
  refreshCount_ = msc;
}

void Presenter::HandleEventsUntilTaken() {
  for (;;) {
    const Clock::time_point until = frames_.Taken();
    if (Clock::now() >= until || toolkit::ProgramHasEnded()) return;
    platform_.Loop().Round(until);
  }
}

}  // namespace x11

namespace x11 {

Clock::time_point Presenter::NextRefresh() const {
  const Clock::time_point free = std::max(Clock::now(), frames_.Next());
  for (X11Form* form : platform_.Forms()) {
    if (form->HasDamage() && form->Shown()) return frames_.RefreshAfter(free);
  }
  return free;
}

bool Presenter::Lit() {
  const Clock::time_point now = Clock::now();
  if (platform_.Link().HasDpms() && now >= nextDpmsLook_) {
    dpmsLit_ = platform_.Link().DpmsLit();
    // Each look is a round trip: while the monitors are off, every other
    // second keeps the wakeups to one a second.
    nextDpmsLook_ = now + (dpmsLit_ ? std::chrono::seconds(dpmsLit_ && lit_ ? 10 : 1)
                                    : std::chrono::seconds(2));
  }
  const bool noticeLate = refreshAsked_ && now - refreshAskedAt_ >= kLongestNotice;
  const bool slow = measured_ > kSlowestRefresh;
  const X11Form* shown = nullptr;
  for (const X11Form* form : platform_.Forms()) {
    if (form->Shown() && shown == nullptr) shown = form;
  }
  const bool lit = shown == nullptr || (dpmsLit_ && !noticeLate && !slow);
  if (!lit && dpmsLit_ && platform_.Link().PresentOpcode() >= 0) {
    // The notices tell when the screen shows again: one is out while it
    // does not (DPMS tells it of monitors it powered down).
    AskRefresh(shown->Window(), now, true);
    xcb_flush(platform_.Link().Xcb());
  }
  if (lit && !lit_) nextDpmsLook_ = now + std::chrono::seconds(10);
  lit_ = lit;
  return lit;
}

std::optional<Clock::time_point> Presenter::PowerCheckDue() const {
  if (lit_) return std::nullopt;
  std::optional<Clock::time_point> due;
  if (platform_.Link().HasDpms()) due = nextDpmsLook_;
  // A notice not answered is asked again a second on.
  if (platform_.Link().PresentOpcode() >= 0 && refreshAsked_ && dpmsLit_) {
    const Clock::time_point again = refreshAskedAt_ + std::chrono::seconds(1);
    if (!due || again < *due) due = again;
  }
  return due;
}

}  // namespace x11
