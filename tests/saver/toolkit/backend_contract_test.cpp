// The timer and the end of the program, as every desktop backend must give
// them to the saver's scheduler.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "backend_test.h"

namespace {

class BackendContract : public testing::Test {
 protected:
  void SetUp() override { toolkit::ResetProgramEnded(); }
  void TearDown() override { toolkit::ResetProgramEnded(); }

  // Handles events until done or five seconds have gone.
  template <typename Done>
  static bool EventsUntil(Done done) {
    const double deadline = SecondsNow() + 5;
    while (!done() && SecondsNow() < deadline) BackendUnderTest().ProcessPendingEvents();
    return done();
  }
};

// Each tick is timed from the (re)start before it, as the saver's scheduler
// restarts its timer after every tick: a late tick never brings the next one
// closer, and the interval is a minimum.
TEST_F(BackendContract, TimerWaitsItsIntervalAndNeverFiresWhileOff) {
  std::vector<double> waits;
  double start = 0;
  std::unique_ptr<toolkit::Timer> timer;
  timer = BackendUnderTest().CreateTimer([&] {
    waits.push_back(SecondsNow() - start);
    timer->SetEnabled(false);
    if (waits.size() == 3) return;
    start = SecondsNow();
    timer->SetEnabled(true);
  });
  timer->SetInterval(10);
  EXPECT_FALSE(timer->Enabled());
  start = SecondsNow();
  timer->SetEnabled(true);
  ASSERT_TRUE(EventsUntil([&] { return waits.size() >= 3; }));
  for (double wait : waits) EXPECT_GE(wait, 0.0095);
  EXPECT_FALSE(timer->Enabled());
  const double stopAt = SecondsNow() + 0.04;
  EventsUntil([&] { return SecondsNow() >= stopAt; });
  EXPECT_EQ(waits.size(), 3u);
}

// A handler that ends the program and then yields unwinds out of the tick;
// the event loop returns the status and the rest of the handler never runs.
TEST_F(BackendContract, EndingTheProgramInsideATickLeavesTheEventLoop) {
  bool after = false;
  auto timer = BackendUnderTest().CreateTimer([&] {
    toolkit::EndProgram(0);
    toolkit::YieldEvents();
    after = true;
  });
  timer->SetInterval(1);
  timer->SetEnabled(true);
  EXPECT_EQ(BackendUnderTest().RunEventLoop(), 0);
  EXPECT_FALSE(after);
  EXPECT_TRUE(toolkit::ProgramHasEnded());
}

}  // namespace
