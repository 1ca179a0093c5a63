// On a backend whose test reads the screen back: the screen shows what the
// effects drew, the puzzle's set-up and the marquee's first steps.
#include <chrono>
#include <string>
#include <thread>

#include "effect_backend.h"

namespace {

using OnScreen = EffectTest;

// The difference between the form's surface and the screen once the server
// has shown what the yields sent (it serves each client in turn, and a
// yield may send at most one picture a refresh).
std::string ScreenDifference(const Frame& drawn) {
  std::string difference;
  for (int attempt = 0; attempt < 200; ++attempt) {
    difference = Difference(drawn, *Backend().ShownOnScreen(drawn.width, drawn.height));
    if (difference.empty()) break;
    toolkit::CurrentPlatform().ProcessPendingEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return difference;
}

TEST_F(OnScreen, WhatIsDrawnIsWhatTheScreenShows) {
  if (!Backend().ShownOnScreen(1, 1)) GTEST_SKIP() << "no screen to read back";
  ASSERT_EQ(Width(), 640);
  ASSERT_EQ(Height(), 480);
  ASSERT_EQ(Puzzle(), 0);
  toolkit::YieldEvents();
  EXPECT_EQ(ScreenDifference(Screen()), "");
  ASSERT_EQ(Marquee(1), 0);
  ASSERT_EQ(Marquee(1), 0);
  toolkit::YieldEvents();
  EXPECT_EQ(ScreenDifference(Screen()), "");
}

}  // namespace
