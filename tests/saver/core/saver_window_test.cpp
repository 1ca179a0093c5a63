#include "display/saver_window.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "display/credits.h"
#include "display/marquee.h"
#include "display/puzzle.h"
#include "settings.h"
#include "toolkit/memory/memory_backend.h"

namespace {

// What the scripted effects saw and what they answer.
struct EffectScript {
  std::vector<std::string> calls;
  std::vector<std::int16_t> results;  // consumed front to back; 0 when exhausted
  bool yieldInside = false;
  bool drewAfterYield = false;
  int yieldsPassed = 0;  // effect calls that went on past their yield
  bool timerOnDuringCall = false;
  std::int16_t cyclesSeen = 0;
  // Per call: whether it was the effect's set-up, and the form's size then.
  std::vector<std::string> setUps;
  frmVekSaver* saver = nullptr;
};
EffectScript script;

std::int16_t NextResult() {
  if (script.results.empty()) return 0;
  const std::int16_t r = script.results.front();
  script.results.erase(script.results.begin());
  return r;
}

// What the call finds, as a real effect sees it; then the effect is running.
void Record(toolkit::Form& form, std::int16_t& running) {
  script.setUps.push_back((running == 0 ? "set-up " : "step ") +
                          std::to_string(static_cast<int>(form.ScaleWidth())) + "x" +
                          std::to_string(static_cast<int>(form.ScaleHeight())));
  running = -1;
}

void EffectBody() {
  script.timerOnDuringCall = script.saver->tmrSaver->Enabled();
  if (script.yieldInside) {
    toolkit::YieldEvents();
    script.drewAfterYield = true;
    ++script.yieldsPassed;
  }
}

std::int16_t ScriptedMarquee(MarqueeStateRecord& marquee, toolkit::Form& form,
                             toolkit::PictureBox& picture) {
  EXPECT_EQ(&marquee, &script.saver->MarqueeState);
  script.calls.push_back(&picture == script.saver->picBmp[0].get() ? "marquee 0" : "marquee 1");
  Record(form, marquee.Running);
  EffectBody();
  return NextResult();
}

std::int16_t ScriptedPuzzle(PuzzleStateRecord& puzzle, toolkit::Form& form,
                            toolkit::PictureBox& picSig, toolkit::PictureBox& picTmp,
                            std::int16_t& cycles) {
  EXPECT_EQ(&puzzle, &script.saver->PuzzleState);
  Record(form, puzzle.Started);
  EXPECT_EQ(&picSig, script.saver->picSig.get());
  EXPECT_EQ(&picTmp, script.saver->picTmp.get());
  script.cyclesSeen = cycles;
  script.calls.push_back("puzzle");
  EffectBody();
  return NextResult();
}

class SaverWindow : public testing::Test {
 protected:
  void SetUp() override {
    toolkit::ResetProgramEnded();
    toolkit::SetPlatform(&platform_);
    // No display to pace the wakeups: each tick runs at its own time.
    platform_.SetRefreshPeriod(toolkit::Duration::zero());
    toolkit::SetRandomSource(nullptr);
    script = {};
    SaverSettings = DefaultSaverSettings();
    SaverSettings.TimerInterval = 10;
    MakeSaver(0);
  }
  void MakeSaver(std::uint64_t hostWindow) {
    saver_ = std::make_unique<frmVekSaver>(
        platform_, SaverEffects{&ScriptedMarquee, &ScriptedPuzzle}, hostWindow);
    script.saver = saver_.get();
  }
  void TearDown() override {
    saver_.reset();
    toolkit::SetRandomSource(nullptr);
    toolkit::SetPlatform(nullptr);
    toolkit::ResetProgramEnded();
  }
  // As Main starts the saver.
  void Start() {
    toolkit::ShowCursor(false);
    saver_->Move(0, 0, platform_.ScreenWidthTwips(), platform_.ScreenHeightTwips());
    saver_->Show();
  }
  void ExpectStopped() {
    EXPECT_TRUE(toolkit::ProgramHasEnded());
    EXPECT_EQ(platform_.quitStatus(), 0);
    EXPECT_FALSE(saver_->tmrSaver->Enabled());
    EXPECT_EQ(toolkit::CursorCount(), 0);
    EXPECT_FALSE(platform_.pointerHidden());
    EXPECT_TRUE(platform_.lastForm()->unloaded());
  }

  toolkit::memory::MemoryPlatform platform_;
  std::unique_ptr<frmVekSaver> saver_;
};

TEST_F(SaverWindow, StartsCoveringTheScreenWithItsPicturesSized) {
  Start();
  EXPECT_TRUE(platform_.pointerHidden());
  EXPECT_EQ(platform_.lastForm()->surface().Width(), 640);
  EXPECT_EQ(platform_.lastForm()->surface().Height(), 480);
  EXPECT_EQ(saver_->picBmp[0]->Width(), 115);
  EXPECT_EQ(saver_->picBmp[0]->Height(), 117);
  EXPECT_EQ(saver_->picBmp[1]->Width(), 553);
  EXPECT_EQ(saver_->picBmp[1]->Height(), 130);
  EXPECT_TRUE(platform_.lastForm()->topmost());
  EXPECT_TRUE(saver_->tmrSaver->Enabled());
  EXPECT_EQ(saver_->SaverMode, 0);
  EXPECT_FALSE(toolkit::ProgramHasEnded());
  // The first tick comes the settings' interval after the start.
  platform_.RunFor(std::chrono::milliseconds(9));
  EXPECT_EQ(platform_.Ticks().TicksRun(), 0);
  platform_.RunFor(std::chrono::milliseconds(1));
  EXPECT_EQ(platform_.Ticks().TicksRun(), 1);
}

TEST_F(SaverWindow, ChoosingTickPicksEachModeAndDrawsNothing) {
  const std::pair<double, std::int16_t> picks[] = {
      {0.0, 1}, {0.3333, 1}, {1.0 / 3, 2}, {0.5, 2}, {0.6666, 2}, {2.0 / 3, 3}, {0.9999999, 3}};
  Start();
  for (auto [r, mode] : picks) {
    SCOPED_TRACE(r);
    toolkit::SetRandomSource([r = r] { return r; });
    saver_->SaverMode = 0;
    platform_.RunTicks(1);
    EXPECT_EQ(saver_->SaverMode, mode);
  }
  EXPECT_TRUE(script.calls.empty());
}

TEST_F(SaverWindow, EffectRunsUntilItReportsTheEndThenChoosingAgain) {
  Start();
  toolkit::SetRandomSource([] { return 0.5; });  // the second picture's marquee
  script.results = {0, 0, -1};
  const int yieldsBefore = platform_.yieldCount();
  for (int i = 0; i < 4; ++i) platform_.RunTicks(1);
  EXPECT_EQ((std::vector<std::string>{"marquee 1", "marquee 1", "marquee 1"}), script.calls);
  EXPECT_EQ(saver_->SaverMode, 0);
  EXPECT_EQ(platform_.yieldCount() - yieldsBefore, 8);  // two per tick
  EXPECT_FALSE(script.timerOnDuringCall);
  EXPECT_TRUE(saver_->tmrSaver->Enabled());

  toolkit::SetRandomSource([] { return 0.9; });
  script.results = {1};  // any non-zero result ends the effect
  platform_.RunTicks(1);
  platform_.RunTicks(1);
  EXPECT_EQ(script.calls.back(), "puzzle");
  EXPECT_EQ(script.cyclesSeen, 2);
  EXPECT_EQ(saver_->SaverMode, 0);
}

TEST_F(SaverWindow, FirstMouseMoveIsOnlyRemembered) {
  using Moves = std::vector<std::pair<double, double>>;
  const std::pair<Moves, bool> cases[] = {
      {{{5, 5}}, false},
      {{{5, 5}, {5, 5}, {5, 5}}, false},
      {{{5, 5}, {6, 5}}, true},
      {{{5, 5}, {5, 4}}, true},
      {{{5, 5}, {5, 5}, {5, 5.5}}, true},
      {{{0, 0}, {0, 0}}, false},  // the first move at (0, 0) is still the first
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    TearDown();
    SetUp();
    Start();
    for (auto [x, y] : cases[i].first) saver_->MouseMove(0, 0, x, y);
    EXPECT_EQ(toolkit::ProgramHasEnded(), cases[i].second);
    if (cases[i].second) ExpectStopped();
  }
}

TEST_F(SaverWindow, AnyKeyOrButtonStops) {
  Start();
  saver_->KeyDown(16, 1);  // a shift key alone
  ExpectStopped();
  TearDown();
  SetUp();
  Start();
  saver_->MouseDown(4, 0, 10, 10);
  ExpectStopped();
}

TEST_F(SaverWindow, StopInsideAYieldOfATickEndsItThere) {
  Start();
  toolkit::SetRandomSource([] { return 0.0; });
  platform_.RunTicks(1);  // chooses the first marquee
  script.yieldInside = true;
  // The tick's own first yield sees nothing; the effect's yield sees the pointer move.
  platform_.QueueInput([] {});
  platform_.QueueInput([this] {
    saver_->MouseMove(0, 0, 100, 100);
    saver_->MouseMove(0, 0, 101, 100);
  });
  platform_.RunTicks(1);
  EXPECT_EQ(script.calls.size(), 1u);
  EXPECT_FALSE(script.drewAfterYield);
  ExpectStopped();
  // Nothing reaches a surface afterwards, and the timer is never started again.
  toolkit::Surface surface;
  surface.Reset(4, 4, toolkit::kWhite);
  toolkit::BitBlt(&surface, 0, 0, 4, 4, nullptr, 0, 0, toolkit::RasterOp::kBlackness);
  EXPECT_EQ(surface.Pixel(0, 0), toolkit::PixelOf(toolkit::kWhite));
  platform_.RunTicks(1);
  EXPECT_EQ(script.calls.size(), 1u);
}

TEST_F(SaverWindow, StopInTheTicksFirstYieldRunsNoEffect) {
  Start();
  saver_->SaverMode = frmVekSaver::kModePuzzle;
  platform_.QueueInput([this] { saver_->KeyDown(65, 0); });
  platform_.RunTicks(1);
  EXPECT_TRUE(script.calls.empty());
  ExpectStopped();
}

// A new size of the screen: the running effect's next call is its set-up at
// that size, right away between ticks and right after the tick in progress
// otherwise; while choosing, the next effect sets up at the new size anyway.
TEST_F(SaverWindow, NewScreenSizeStartsTheRunningEffectAfresh) {
  struct Case {
    const char* name;
    double pick;  // the choosing tick's number: 0.5 the banner, 0.9 the puzzle
    int ticksBefore;
    bool insideTick;
    std::vector<std::string> setUps;
  };
  const Case cases[] = {
      {"between ticks", 0.5, 3, false, {"set-up 640x480", "step 640x480", "set-up 800x600"}},
      {"inside a tick", 0.9, 2, true, {"set-up 640x480", "step 640x480", "set-up 800x600"}},
      {"while choosing", 0.5, 0, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    platform_.ResizeScreen(640, 480);
    Start();
    toolkit::SetRandomSource([pick = c.pick] { return pick; });
    for (int i = 0; i < c.ticksBefore; ++i) platform_.RunTicks(1);
    const auto resize = [this] { platform_.ResizeScreen(800, 600); };
    if (c.insideTick) {
      script.yieldInside = true;
      platform_.QueueInput([] {});  // the tick's own first yield
      platform_.QueueInput(resize);
      platform_.RunTicks(1);
      // A slide paced by the display takes seconds: the tick stops in its
      // yield and the effect starts afresh at once; only the fresh start's
      // own call goes on past its yield.
      EXPECT_EQ(script.yieldsPassed, 1) << "the tick in progress stops at its yield";
    } else {
      resize();
    }
    EXPECT_EQ(platform_.lastForm()->surface().Width(), 800);
    EXPECT_EQ(platform_.lastForm()->surface().Height(), 600);
    EXPECT_EQ(script.setUps, c.setUps);
    EXPECT_TRUE(saver_->tmrSaver->Enabled());
    EXPECT_FALSE(toolkit::ProgramHasEnded());
  }
}

// The puzzle fits its grid at each set-up from the settings as read and keeps
// it to itself: a screen of another size gets the grid the settings give it
// there, not one brought down from the last screen's, whether the new size
// comes between ticks or in the middle of a slide; the settings stay as the
// profile gave them (and "/S" never writes them).
TEST_F(SaverWindow, PuzzleFitsItsGridAfreshAtEachSizeAndLeavesTheSettings) {
  InitCreditTexts();
  const auto settings = [] {
    const SaverSettingsRecord& s = SaverSettings;
    return std::make_tuple(s.TimerInterval, s.Columns, s.Rows, s.StepX, s.StepY, s.Moves);
  };
  for (const bool inSlide : {false, true}) {
    SCOPED_TRACE(inSlide ? "in a slide" : "between ticks");
    TearDown();
    SetUp();
    saver_ = std::make_unique<frmVekSaver>(platform_);
    const auto asRead = settings();
    platform_.ResizeScreen(640, 480);
    Start();
    // The puzzle; its hole in the last column and row, where HoleUp is legal.
    toolkit::SetRandomSource([] { return 0.9; });
    for (int i = 0; i < 3; ++i) platform_.RunTicks(1);  // choose, set up, cut
    const PuzzleStateRecord& puzzle = saver_->PuzzleState;
    // 471 pixels above the credit line: 5 rows come down to 3 of 157.
    ASSERT_EQ(puzzle.Rows, 3);
    ASSERT_EQ(puzzle.TileHeight, 157);
    ASSERT_EQ(puzzle.NeedHole, 0);
    // 590 pixels: 5 rows of 118, where the 3 of the last screen would give 2.
    const auto resize = [this] { platform_.ResizeScreen(640, 599); };
    if (inSlide) {
      // The tick's first yield, the puzzle's, the hole's move, then three
      // steps of the slide up (two yields each): the fourth step's frame.
      for (int i = 0; i < 9; ++i) platform_.QueueInput([] {});
      platform_.QueueInput(resize);
      platform_.RunTicks(1);
    } else {
      resize();
    }
    EXPECT_EQ(puzzle.HoleRow, inSlide ? 1 : 2) << "the slide up had begun";
    EXPECT_EQ(puzzle.Started, -1);
    EXPECT_EQ(puzzle.NeedHole, -1) << "a fresh run, set up at the new size";
    EXPECT_EQ(puzzle.Columns, 8);
    EXPECT_EQ(puzzle.Rows, 5);
    EXPECT_EQ(puzzle.TileHeight, 118);
    EXPECT_EQ(settings(), asRead);
    EXPECT_FALSE(toolkit::ProgramHasEnded());
  }
}

// In a daemon's window: the saver takes no input of its own and leaves the
// other screens alone, follows the window's size, and ends with status 0
// when the window goes.
TEST_F(SaverWindow, HostedSaverFollowsItsWindowAndEndsWithIt) {
  saver_.reset();
  platform_.AddHostWindow(0x2a00005, 400, 300);
  MakeSaver(0x2a00005);
  saver_->Move(0, 0, platform_.ScreenWidthTwips(), platform_.ScreenHeightTwips());
  saver_->Show();
  const toolkit::FormStyle& style = platform_.lastForm()->style();
  EXPECT_EQ(style.host, 0x2a00005u);
  EXPECT_FALSE(style.takeAllInput);
  EXPECT_FALSE(style.coverScreens);
  EXPECT_EQ(platform_.lastForm()->surface().Width(), 400);
  EXPECT_EQ(platform_.lastForm()->surface().Height(), 300);
  toolkit::SetRandomSource([] { return 0.0; });
  platform_.RunTicks(1);
  platform_.RunTicks(1);
  platform_.ResizeScreen(800, 600);  // not the host's size: nothing changes
  platform_.ResizeHostWindow(0x2a00005, 640, 480);
  EXPECT_EQ(script.setUps, (std::vector<std::string>{"set-up 400x300", "set-up 640x480"}));
  EXPECT_FALSE(toolkit::ProgramHasEnded());
  platform_.DestroyHostWindow(0x2a00005);
  EXPECT_TRUE(toolkit::ProgramHasEnded());
  EXPECT_EQ(platform_.quitStatus(), 0);
  EXPECT_EQ(toolkit::CursorCount(), 0);
}

}  // namespace
