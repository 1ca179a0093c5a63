// The tick clock's rules, on the memory backend's virtual clock and display
// (60 refreshes a second): the logical times of the ticks against a timer
// that woke the program for each tick, the pictures the display shows, and
// the wakeups, in one table of cases; then a stop inside a yield.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "toolkit/memory/memory_backend.h"
#include "toolkit/toolkit.h"

namespace {

using namespace std::chrono_literals;
using toolkit::Duration;
using toolkit::TimePoint;

constexpr Duration kRun = 3s;

// Something that happens between ticks, at a time of the virtual clock.
struct Happening {
  Duration at;
  enum What { kTimerOff, kTimerOn, kDark, kLit } what;
};

struct Case {
  std::string name;
  int interval;                      // milliseconds
  Duration work{};                   // each tick's own time
  std::vector<Happening> happenings;
};

// A tick as a timer would give it if it woke the program for each one: its
// logical start, and when it would have run (the two differ by the dark time
// before it). The clock runs it by the refresh after that, or, when the
// outputs went dark before that refresh, as they light up again.
struct Expected {
  TimePoint logical, due, latest;
};

// The first tick an interval after the start, each next one an interval
// after the end of the one before, a switch on starting the count anew, and
// a dark spell taking up where it stopped.
std::vector<Expected> ExpectedTicks(const Case& c, TimePoint end, Duration period) {
  std::vector<Expected> starts;
  const Duration interval = std::chrono::milliseconds(c.interval);
  TimePoint next = TimePoint{} + interval;
  bool on = true;
  bool lit = true;
  Duration shift{};  // the dark time so far: logical = real - shift
  TimePoint darkAt{};
  std::size_t h = 0;
  for (;;) {
    const TimePoint tickAt = next + shift;  // real
    const TimePoint happensAt =
        h < c.happenings.size() ? TimePoint{} + c.happenings[h].at : toolkit::kNever;
    if (on && lit && tickAt < happensAt) {
      if (tickAt > end) break;
      starts.push_back({next, tickAt, tickAt});
      next += c.work + interval;
      continue;
    }
    if (happensAt > end) break;
    switch (c.happenings[h].what) {
      case Happening::kTimerOff: on = false; break;
      case Happening::kTimerOn: on = true; next = happensAt - shift + interval; break;
      case Happening::kDark: lit = false; darkAt = happensAt; break;
      case Happening::kLit:
        lit = true;
        shift += happensAt - darkAt;
        for (Expected& e : starts) {
          if (e.latest == e.due && e.due > darkAt - period) e.latest = happensAt;
        }
        break;
    }
    ++h;
  }
  return starts;
}

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class TickRules : public testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    toolkit::ResetProgramEnded();
    toolkit::SetPlatform(&platform_);
  }
  void TearDown() override {
    toolkit::SetPlatform(nullptr);
    toolkit::ResetProgramEnded();
  }
  toolkit::memory::MemoryPlatform platform_;
};

TEST_P(TickRules, TicksKeepTheTimersTimesAndTheDisplayTheirPictures) {
  const Case& c = GetParam();
  toolkit::FormEvents events;
  auto form = platform_.CreateForm(events, {});
  form->Move(0, 0, 640 * 15, 480 * 15);
  form->Show();
  toolkit::Surface dot;
  dot.Reset(1, 1, toolkit::kWhite);

  struct Tick {
    TimePoint logical, real;
  };
  std::vector<Tick> ticks;
  std::unique_ptr<toolkit::Timer> timer;
  // As the saver's scheduler ticks: off, a yield, a step drawn, its work,
  // a yield, on again.
  timer = platform_.CreateTimer([&] {
    ticks.push_back({platform_.Ticks().LogicalNow(), platform_.Now()});
    timer->SetEnabled(false);
    toolkit::YieldEvents();
    toolkit::BitBlt(form->Handle(), static_cast<int>(ticks.size() % 640), 0, 1, 1, &dot, 0, 0,
                    toolkit::RasterOp::kSrcCopy);
    platform_.Spend(c.work);
    toolkit::YieldEvents();
    timer->SetEnabled(true);
  });
  timer->SetInterval(c.interval);
  timer->SetEnabled(true);
  for (const Happening& h : c.happenings) {
    platform_.At(TimePoint{} + h.at, [&platform = platform_, &timer, h] {
      if (h.what == Happening::kTimerOff) timer->SetEnabled(false);
      if (h.what == Happening::kTimerOn) timer->SetEnabled(true);
      if (h.what == Happening::kDark || h.what == Happening::kLit) {
        platform.SetLit(h.what == Happening::kLit);
      }
    });
  }
  // Each picture, with the ticks drawn in it.
  std::vector<std::pair<TimePoint, std::size_t>> shown;
  platform_.SetOnShown([&](TimePoint refresh) { shown.emplace_back(refresh, ticks.size()); });
  platform_.RunFor(kRun);
  const TimePoint end = TimePoint{} + kRun;
  const Duration period = platform_.RefreshPeriod();

  // The ticks at the timer's logical times, each run once its time has come
  // and by the refresh after it; the last ones may be to come.
  const std::vector<Expected> expected = ExpectedTicks(c, end, period);
  ASSERT_LE(ticks.size(), expected.size());
  ASSERT_GE(ticks.size() + period / (std::chrono::milliseconds(c.interval) + c.work) + 1,
            expected.size());
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    SCOPED_TRACE("tick " + std::to_string(i));
    EXPECT_EQ(ticks[i].logical, expected[i].logical);
    EXPECT_GE(ticks[i].real, expected[i].due);
    EXPECT_LE(ticks[i].real, expected[i].latest + period);
  }
  // Every picture holds every tick due by the refresh before it, and none
  // due after its own; one picture a refresh.
  for (std::size_t p = 0; p < shown.size(); ++p) {
    const auto [refresh, drawn] = shown[p];
    SCOPED_TRACE("picture at " + std::to_string((refresh - TimePoint{}) / 1us) + " us");
    if (p > 0) {
      EXPECT_GE(refresh - shown[p - 1].first, period);
    }
    std::size_t dueBefore = 0, dueBy = 0;
    for (std::size_t i = 0; i < ticks.size(); ++i) {
      if (expected[i].due <= refresh - period) ++dueBefore;
      if (expected[i].due < refresh) ++dueBy;
    }
    EXPECT_GE(drawn, dueBefore);
    EXPECT_LE(drawn, dueBy);
  }
  // At most one wakeup a refresh and one a tick; none while dark.
  Duration darkTime{};
  for (std::size_t h = 0; h + 1 < c.happenings.size(); ++h) {
    if (c.happenings[h].what == Happening::kDark) darkTime += c.happenings[h + 1].at - c.happenings[h].at;
  }
  const long refreshes = (kRun - darkTime) / period;
  EXPECT_LE(platform_.waits(), std::min<long>(refreshes, static_cast<long>(ticks.size())) + 3 +
                                  static_cast<long>(c.happenings.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TickRules,
    testing::Values(
        Case{"interval_1ms", 1, {}, {}},
        Case{"interval_10ms", 10, {}, {}},
        Case{"interval_57ms", 57, {}, {}},
        Case{"interval_1000ms", 1000, {}, {}},
        Case{"tick_longer_than_a_refresh", 10, 40ms, {}},
        Case{"timer_switched_off_and_on", 10, {}, {{205ms, Happening::kTimerOff}, {733ms, Happening::kTimerOn}}},
        Case{"outputs_dark_then_lit", 10, {}, {{500ms, Happening::kDark}, {2100ms, Happening::kLit}}}),
    [](const testing::TestParamInfo<Case>& param) { return param.param.name; });

// A key in a yield of the ticks that one wakeup catches up on: that tick
// draws nothing more, none after it runs, and the loop leaves.
TEST(TickClock, StopInsideAYieldEndsTheWakeupsTicksThere) {
  toolkit::ResetProgramEnded();
  toolkit::memory::MemoryPlatform platform;
  toolkit::SetPlatform(&platform);
  int started = 0, finished = 0;
  std::unique_ptr<toolkit::Timer> timer;
  timer = platform.CreateTimer([&] {
    ++started;
    timer->SetEnabled(false);
    toolkit::YieldEvents();
    ++finished;
    timer->SetEnabled(true);
  });
  timer->SetInterval(1);
  timer->SetEnabled(true);
  // Sixteen ticks are due at the first refresh; the key comes in the third.
  int yields = 0;
  toolkit::SetYieldObserver([&] {
    if (++yields == 3) toolkit::EndProgram(0);
  });
  EXPECT_EQ(platform.RunEventLoop(), 0);
  toolkit::SetYieldObserver(nullptr);
  EXPECT_EQ(started, 3);
  EXPECT_EQ(finished, 2);
  EXPECT_TRUE(toolkit::ProgramHasEnded());
  toolkit::SetPlatform(nullptr);
  toolkit::ResetProgramEnded();
}

}  // namespace

namespace {

// A slide's steps are frames: one picture a refresh, and the tick lasts as
// long as they take. An output that goes dark in the middle holds the slide
// in its frame's yield, with no picture and no wakeup, until it lights up;
// then the slide goes on where it stopped, and the next tick comes its
// interval after the slide's end.
TEST(TickClock, SlideStepsTakeARefreshEachAndWaitWhileDark) {
  toolkit::ResetProgramEnded();
  toolkit::memory::MemoryPlatform platform;
  toolkit::SetPlatform(&platform);
  toolkit::FormEvents events;
  auto form = platform.CreateForm(events, {});
  form->Move(0, 0, 640 * 15, 480 * 15);
  form->Show();
  toolkit::Surface tile;
  tile.Reset(8, 8, toolkit::kWhite);
  constexpr int kSteps = 6;
  std::vector<TimePoint> starts, ends;
  std::unique_ptr<toolkit::Timer> timer;
  timer = platform.CreateTimer([&] {
    starts.push_back(platform.Ticks().LogicalNow());
    timer->SetEnabled(false);
    for (int step = 0; step < kSteps; ++step) {
      toolkit::BitBlt(form->Handle(), step * 8, 0, 8, 8, &tile, 0, 0, toolkit::RasterOp::kSrcCopy);
      toolkit::YieldFrame();
    }
    ends.push_back(platform.Ticks().LogicalNow());
    timer->SetEnabled(true);
  });
  timer->SetInterval(10);
  timer->SetEnabled(true);
  std::vector<TimePoint> pictures;
  platform.SetOnShown([&](TimePoint refresh) { pictures.push_back(refresh); });
  // Dark from the third step's yield on, for half a second.
  const TimePoint darkAt = TimePoint{} + 45ms, litAt = TimePoint{} + 545ms;
  platform.At(darkAt, [&] { platform.SetLit(false); });
  platform.At(litAt, [&] { platform.SetLit(true); });
  platform.RunTicks(2);
  ASSERT_EQ(starts.size(), 2u);
  const Duration period = platform.RefreshPeriod();
  // The first picture of the form, then the steps of both slides.
  ASSERT_EQ(pictures.size(), 1u + 2 * kSteps);
  int afterDark = 0;
  for (std::size_t p = 2; p < pictures.size(); ++p) {
    SCOPED_TRACE("picture " + std::to_string(p));
    if (pictures[p] - pictures[p - 1] == period) continue;  // one step a refresh
    // But the step the dark spell held, which comes once it is lit.
    ++afterDark;
    EXPECT_GE(pictures[p], litAt);
    EXPECT_LE(pictures[p], litAt + 2 * period);
  }
  EXPECT_EQ(afterDark, 1);
  // The next tick comes the interval after the slide's end.
  EXPECT_EQ(starts[1] - ends[0], 10ms);
  // While dark: one wait, woken by the light.
  EXPECT_LE(platform.waits(), 6);
  toolkit::SetPlatform(nullptr);
  toolkit::ResetProgramEnded();
}

}  // namespace
