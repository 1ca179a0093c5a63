#include "toolkit/tick_clock.h"

#include <algorithm>
#include <utility>

#include "toolkit/toolkit.h"

namespace toolkit {

// A timer of the clock. Its entry is shared with the clock's list, so that
// a tick may end the timer that runs it, and a timer may outlive its clock
// (it then never fires).
class ClockTimer : public Timer {
 public:
  explicit ClockTimer(std::shared_ptr<TickClock::Entry> entry) : entry_(std::move(entry)) {}
  ~ClockTimer() override {
    if (entry_->clock != nullptr) std::erase(entry_->clock->timers_, entry_);
  }

  void SetInterval(int milliseconds) override {
    entry_->interval = milliseconds;
    if (entry_->enabled && entry_->clock != nullptr) entry_->clock->Restart(*entry_);
  }
  void SetEnabled(bool enabled) override {
    entry_->enabled = enabled;
    if (enabled && entry_->clock != nullptr) entry_->clock->Restart(*entry_);
  }
  bool Enabled() const override { return entry_->enabled; }

 private:
  std::shared_ptr<TickClock::Entry> entry_;
};

TickClock::~TickClock() {
  for (const auto& entry : timers_) entry->clock = nullptr;
}

std::unique_ptr<Timer> TickClock::CreateTimer(std::function<void()> onTick) {
  auto entry = std::make_shared<Entry>();
  entry->clock = this;
  entry->onTick = std::move(onTick);
  timers_.push_back(entry);
  return std::make_unique<ClockTimer>(std::move(entry));
}

void TickClock::Restart(Entry& entry) const {
  // The settings keep the interval within what the dialog allows; below
  // that, a timer of no interval is due again as soon as its tick ends.
  entry.next = LogicalNow() + std::chrono::milliseconds(std::max(entry.interval, 0));
}

TimePoint TickClock::LogicalNow() const {
  const TimePoint now = backend_.Now();
  if (inTick_) return tickLogical_ + (now - tickReal_);
  return Logical(now);
}

TickClock::Entry* TickClock::EarliestDue(TimePoint logicalNow) {
  Entry* earliest = nullptr;
  for (const auto& entry : timers_) {
    if (!entry->enabled || entry->running || entry->next > logicalNow) continue;
    if (earliest == nullptr || entry->next < earliest->next) earliest = entry.get();
  }
  return earliest;
}

std::size_t TickClock::RunDue(std::size_t most) {
  // A tick runs its yields; the ticks of a wakeup run from the loop alone.
  if (inTick_ || ProgramHasEnded()) return 0;
  if (!backend_.OutputsLit()) {
    if (!pausedAt_) pausedAt_ = backend_.Now();
    return 0;
  }
  if (pausedAt_) {
    // Nothing ran while dark: the logical time takes up where it stopped.
    offset_ += backend_.Now() - *pausedAt_;
    pausedAt_.reset();
  }
  std::size_t ran = 0;
  batchStarted_ = backend_.Now();
  // A quit from a tick leaves the loop before the next one.
  while (ran < most && !ProgramHasEnded() && !(running_ && quit_)) {
    const TimePoint logicalNow = Logical(backend_.Now());
    Entry* due = EarliestDue(logicalNow);
    if (due == nullptr) break;
    if (logicalNow - due->next > kMostLag) offset_ += (logicalNow - due->next) - kMostLag;
    // Kept alive: the tick may end its timer.
    std::shared_ptr<Entry> entry;
    for (const auto& e : timers_) {
      if (e.get() == due) entry = e;
    }
    entry->running = true;
    inTick_ = true;
    tickLogical_ = entry->next;
    tickReal_ = backend_.Now();
    ++ticksRun_;
    ++ran;
    RunHandler(entry->onTick);
    // The count starts anew when the tick ends: the interval runs from
    // there, however long the tick took.
    const TimePoint end = LogicalNow();
    inTick_ = false;
    entry->running = false;
    if (entry->enabled) {
      entry->next = end + std::chrono::milliseconds(std::max(entry->interval, 0));
    }
    // The real time the tick ran is its logical length; the lateness it
    // started with stays, to be made up by the ticks after it.
    if (!backend_.OutputsLit()) break;
  }
  batchStarted_.reset();
  return ran;
}

TimePoint TickClock::NextTickAt() const {
  if (pausedAt_ || ProgramHasEnded()) return kNever;
  std::optional<TimePoint> next;
  for (const auto& entry : timers_) {
    if (!entry->enabled || entry->running) continue;
    if (!next || entry->next < *next) next = entry->next;
  }
  return next ? *next + offset_ : kNever;
}

TimePoint TickClock::NextWakeup() {
  const TimePoint due = NextTickAt();
  if (due == kNever) return kNever;
  return std::max(due, backend_.NextRefresh());
}

int TickClock::Run() {
  // A quit asks the loop that runs to leave, not the next one.
  quit_ = false;
  const bool outer = std::exchange(running_, true);
  while (!quit_ && !ProgramHasEnded()) {
    RunDue();
    if (quit_ || ProgramHasEnded()) break;
    const TimePoint until = NextWakeup();
    ++waits_;
    backend_.WaitForEvents(until);
  }
  running_ = outer;
  return ProgramHasEnded() ? ProgramEndStatus() : status_;
}

void TickClock::Quit(int status) {
  quit_ = true;
  status_ = status;
}

}  // namespace toolkit
