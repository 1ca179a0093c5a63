// The puzzle's worked examples at 640 x 480, pixel for pixel, and a whole run.
#include <gtest/gtest.h>

#include "display/credits.h"
#include "effect_backend.h"

namespace {

using toolkit::PixelOf;

const std::uint32_t kBlackPixel = PixelOf(toolkit::kBlack);
const std::uint32_t kWhitePixel = PixelOf(toolkit::kWhite);

class PuzzleTest : public EffectTest {
 protected:
  // The set-up tick of the worked example, with the frame it leaves.
  void SetUpPuzzle() {
    ASSERT_EQ(Width(), 640);
    ASSERT_EQ(Height(), 480);
    ASSERT_EQ(Puzzle(), 0);
    setUpFrame = std::make_unique<Frame>(Screen());
  }

  // The hole tick, with the hole's column and row chosen by the script.
  void CutHole(double columnR, double rowR) {
    Script({columnR, rowR});
    ASSERT_EQ(Puzzle(), 0);
    holeFrame = std::make_unique<Frame>(Screen());
  }

  // The frame of a slide after some of its steps: the cells of the tile and
  // the hole black, the tile drawn at each given place in turn.
  static Frame SlideFrame(const Frame& before, const Frame& tile, int cellsX, int cellsY,
                          int cellsW, int cellsH, std::initializer_list<std::pair<int, int>> at) {
    Frame f = before;
    f.Fill(cellsX, cellsY, cellsW, cellsH, kBlackPixel);
    for (auto [x, y] : at) f.Paste(tile, 0, 0, tile.width, tile.height, x, y);
    return f;
  }

  // The numbers of the yields that end a frame while f runs, where the
  // backend tells them apart (else empty).
  static std::vector<long> FrameYieldsOf(const std::function<void()>& f) {
    std::vector<long> frames;
    long seen = Backend().FrameYieldCount();
    SetYieldHook([&](long n) {
      const long now = Backend().FrameYieldCount();
      if (now != seen) frames.push_back(n);
      seen = now;
    });
    f();
    SetYieldHook(nullptr);
    return frames;
  }
  // Yield 3 + 2j of a tick with a slide of that many steps, j from 0 to the
  // steps: the yield before step j's copy, and then the one after the slide,
  // where the screen holds the j steps before it whole.
  static std::vector<long> StepFrames(int steps) {
    std::vector<long> frames;
    for (int j = 0; j <= steps; ++j) frames.push_back(3 + 2 * j);
    return frames;
  }

  static Frame Cut(const Frame& from, int x, int y, int w, int h) {
    Frame f(w, h, 0);
    f.Paste(from, x, y, w, h, 0, 0);
    return f;
  }

  std::unique_ptr<Frame> setUpFrame;
  std::unique_ptr<Frame> holeFrame;
};

TEST_F(PuzzleTest, SetUpTickDrawsThePictureCentredUnderItsGrid) {
  long yields = YieldsOf([&] { SetUpPuzzle(); });
  EXPECT_EQ(yields, 5);
  ASSERT_EQ(form->TextHeight(CreditLine()), 9);
  EXPECT_EQ(PuzzleState.Columns, 8);
  EXPECT_EQ(PuzzleState.Rows, 3);
  EXPECT_EQ(PuzzleState.TileWidth, 80);
  EXPECT_EQ(PuzzleState.TileHeight, 157);
  EXPECT_EQ(PuzzleState.StepX, 4);
  EXPECT_EQ(PuzzleState.StepY, 1);
  EXPECT_EQ(SaverSettings.Rows, 5) << "the fitted grid is the puzzle's, not the settings'";
  EXPECT_EQ(picSig->Width(), 471);
  EXPECT_EQ(picSig->Height(), 471);
  EXPECT_EQ(PuzzleState.SaverDC, form->Handle());
  EXPECT_EQ(PuzzleState.Started, -1);
  EXPECT_EQ(PuzzleState.NeedHole, -1);
  EXPECT_EQ(PuzzleState.Phase, 4);
  EXPECT_EQ(PuzzleState.MoveIndex, 1);
  EXPECT_EQ(PuzzleState.History, std::vector<std::int16_t>(41, 0));

  // White, the square at x = 84 (84.5 to even), the grid in black; the last
  // pixel of each vertical line lies on row 471, the credit line's first.
  Frame expected(640, 480, kWhitePixel);
  expected.Paste(Frame(*picSig->Handle()), 0, 0, 471, 471, 84, 0);
  for (int i = 0; i < 8; ++i) expected.Fill(i * 80, 0, 1, 472, kBlackPixel);
  for (int i = 0; i < 3; ++i) expected.Fill(0, i * 157, 640, 1, kBlackPixel);
  EXPECT_EQ(Difference(expected, *setUpFrame, 0, 471), "");
  for (int i = 0; i < 8; ++i) EXPECT_EQ(setUpFrame->at(i * 80, 471), kBlackPixel) << i;
}

TEST_F(PuzzleTest, HoleTickSavesTheTileAndBlacksItsCell) {
  SetUpPuzzle();
  long yields = YieldsOf([&] { CutHole(0.3, 0.5); });  // column 2, row 1
  EXPECT_EQ(yields, 3);
  EXPECT_EQ(PuzzleState.HoleColumn, 2);
  EXPECT_EQ(PuzzleState.HoleRow, 1);
  EXPECT_EQ(PuzzleState.NeedHole, 0);
  EXPECT_EQ(picTmp->Width(), 81);
  EXPECT_EQ(picTmp->Height(), 158);
  EXPECT_EQ(Difference(Cut(*setUpFrame, 160, 157, 80, 157), Cut(Frame(*picTmp->Handle()), 0, 0, 80, 157)), "");
  Frame expected = *setUpFrame;
  expected.Fill(160, 157, 80, 157, kBlackPixel);
  EXPECT_EQ(Difference(expected, *holeFrame), "");
}

// Hole in column 2, row 1; HoleRight with StepX 4: 20 steps, each copying the
// 80 x 157 block at (x, 157) to (x - 4, 157) and blacking the 4 x 157 strip at
// (x + 76, 157). Then the restore replays HoleLeft and puts the tile back.
TEST_F(PuzzleTest, HorizontalSlideAndItsRestoreStepByStep) {
  SaverSettings.Moves = 1;
  SetUpPuzzle();
  CutHole(0.3, 0.5);
  PuzzleState.LastDirection = kHoleDown;  // HoleRight is legal
  const Frame tile = Cut(*holeFrame, 240, 157, 80, 157);

  // Yield 1 starts the tick, 2 follows the hole update; in step j, yield
  // 3 + 2j comes before its copy and 4 + 2j between its copy and its strip.
  std::vector<std::string> faults;
  SetYieldHook([&](long n) {
    if (n < 3 || n > 42) return;
    const int j = static_cast<int>((n - 3) / 2);
    const Frame expected =
        (n - 3) % 2 == 0
            ? SlideFrame(*holeFrame, tile, 160, 157, 160, 157, {{240 - 4 * j, 157}})
            : SlideFrame(*holeFrame, tile, 160, 157, 160, 157,
                         {{240 - 4 * j, 157}, {240 - 4 * (j + 1), 157}});
    if (auto d = Difference(expected, Screen()); !d.empty()) {
      faults.push_back("yield " + std::to_string(n) + ": " + d);
    }
  });
  Script({0.3});  // d = 1, HoleRight
  ASSERT_EQ(Puzzle(), 0);
  SetYieldHook(nullptr);
  EXPECT_EQ(faults, std::vector<std::string>{});
  EXPECT_EQ(PuzzleState.HoleColumn, 3);
  EXPECT_EQ(PuzzleState.LastDirection, kHoleRight);
  EXPECT_EQ(PuzzleState.History[1], kHoleLeft);
  EXPECT_EQ(PuzzleState.Phase, 3);  // Moves = 1: the shuffle is over
  const Frame shuffled = SlideFrame(*holeFrame, tile, 160, 157, 160, 157, {{160, 157}});
  EXPECT_EQ(Difference(shuffled, Screen()), "");

  // The restore: x runs 160, 164, ..., 236, the strip at (x, 157) each time.
  faults.clear();
  SetYieldHook([&](long n) {
    if (n < 3 || n > 43) return;
    Frame expected = *holeFrame;
    if (n <= 42) {
      const int j = static_cast<int>((n - 3) / 2);
      expected = (n - 3) % 2 == 0 ? SlideFrame(*holeFrame, tile, 160, 157, 160, 157, {{160 + 4 * j, 157}})
                                  : SlideFrame(*holeFrame, tile, 160, 157, 160, 157,
                                               {{160 + 4 * j, 157}, {160 + 4 * (j + 1), 157}});
    }
    if (auto d = Difference(expected, Screen()); !d.empty()) {
      faults.push_back("yield " + std::to_string(n) + ": " + d);
    }
  });
  ASSERT_EQ(Puzzle(), 0);
  SetYieldHook(nullptr);
  EXPECT_EQ(faults, std::vector<std::string>{});
  EXPECT_EQ(PuzzleState.HoleColumn, 2);
  EXPECT_EQ(PuzzleState.LastDirection, kHoleRight) << "the restore leaves it alone";
  EXPECT_EQ(PuzzleState.Phase, 2);
  EXPECT_EQ(PuzzleState.NeedHole, -1);
  EXPECT_EQ(Difference(*setUpFrame, Screen()), "") << "the saved tile is back";
}

// Hole in column 3, row 0; HoleDown with StepY 1: y runs 157 down to 1, each
// step copying the block at (240, y) to (240, y - 1) and blacking the 80 x 1
// strip at (240, y + 156).
TEST_F(PuzzleTest, VerticalSlideStepByStep) {
  SetUpPuzzle();
  CutHole(0.4, 0.1);
  ASSERT_EQ(PuzzleState.HoleColumn, 3);
  ASSERT_EQ(PuzzleState.HoleRow, 0);
  const Frame tile = Cut(*holeFrame, 240, 157, 80, 157);
  std::vector<std::string> faults;
  long yields = 0;
  SetYieldHook([&](long n) {
    yields = n;
    if (n < 3 || n > 316) return;
    const int j = static_cast<int>((n - 3) / 2);
    const Frame expected =
        (n - 3) % 2 == 0 ? SlideFrame(*holeFrame, tile, 240, 0, 80, 314, {{240, 157 - j}})
                         : SlideFrame(*holeFrame, tile, 240, 0, 80, 314, {{240, 157 - j}, {240, 156 - j}});
    if (auto d = Difference(expected, Screen()); !d.empty() && faults.size() < 5) {
      faults.push_back("yield " + std::to_string(n) + ": " + d);
    }
  });
  Script({0.6});  // d = 2, HoleDown
  ASSERT_EQ(Puzzle(), 0);
  SetYieldHook(nullptr);
  EXPECT_EQ(faults, std::vector<std::string>{});
  EXPECT_EQ(yields, 1 + 1 + 2 * 157 + 1 + 1);  // start, hole update, steps, pick, end
  EXPECT_EQ(PuzzleState.HoleRow, 1);
  EXPECT_EQ(Difference(SlideFrame(*holeFrame, tile, 240, 0, 80, 314, {{240, 0}}), Screen()), "");
}

// On a display every step of a slide is seen: the frames end at the yields
// where the screen holds whole steps (checked frame by frame above), one per
// step and one after the slide, in both directions, and nothing else in a
// puzzle tick ends one.
TEST_F(PuzzleTest, EachStepOfASlideIsOneFrame) {
  if (Backend().FrameYieldCount() < 0) GTEST_SKIP() << "this backend does not count frames";
  SaverSettings.Moves = 1;
  SetUpPuzzle();
  CutHole(0.3, 0.5);
  PuzzleState.LastDirection = kHoleDown;
  Script({0.3});  // HoleRight, StepX 4 over 80 pixels
  EXPECT_EQ(FrameYieldsOf([&] { Puzzle(); }), StepFrames(20));
  EXPECT_EQ(FrameYieldsOf([&] { Puzzle(); }), StepFrames(20)) << "its restore";
  EXPECT_EQ(FrameYieldsOf([&] { CutHole(0.4, 0.1); }), std::vector<long>{});
  Script({0.6});  // HoleDown, StepY 1 over 157 pixels
  EXPECT_EQ(FrameYieldsOf([&] { Puzzle(); }), StepFrames(157));
}

// Cycles 2, Moves 25: 103 ticks, only the last returns true, and the screen
// is then exactly as the set-up tick left it. Slides of few steps (5 across,
// 1 down; the slide tests above take them step by step), so that a display
// that shows one step per refresh runs it in seconds, not minutes.
TEST_F(PuzzleTest, WholeRunEndsWithThePictureWhole) {
  SaverSettings.Moves = 25;
  SaverSettings.StepX = 16;
  SaverSettings.StepY = 157;
  SetUpPuzzle();
  int ticks = 1;  // the set-up tick
  std::int16_t result = 0;
  do {
    result = Puzzle();
    ++ticks;
  } while (result == 0 && ticks < 200);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(ticks, 4 * 25 + 3);
  EXPECT_EQ(PuzzleState.Started, 0);
  EXPECT_EQ(Difference(*setUpFrame, Screen()), "");
  // picTmp holds the tile of the second cycle's hole, which is where the
  // hole ended.
  EXPECT_EQ(Difference(Cut(*setUpFrame, PuzzleState.HoleColumn * 80,
                           PuzzleState.HoleRow * 157, 80, 157),
                       Cut(Frame(*picTmp->Handle()), 0, 0, 80, 157)),
            "");
  // The next call starts a run again with its own set-up.
  EXPECT_EQ(Puzzle(), 0);
  EXPECT_EQ(PuzzleState.Started, -1);
  EXPECT_EQ(Difference(*setUpFrame, Screen()), "");
}

// The program ends inside a yield of a slide: the tick unwinds there and
// nothing more is drawn, then or by a later call.
TEST_F(PuzzleTest, StopInsideASlideDrawsNothingMore) {
  for (long stopAt : {1L, 2L, 3L, 4L, 21L, 22L, 42L, 43L}) {
    SCOPED_TRACE("stop at yield " + std::to_string(stopAt));
    toolkit::ResetProgramEnded();
    PuzzleState = {};
    SetUpPuzzle();
    CutHole(0.3, 0.5);
    PuzzleState.LastDirection = kHoleDown;
    std::unique_ptr<Frame> atStop;
    SetYieldHook([&](long n) {
      if (n == stopAt) {
        atStop = std::make_unique<Frame>(Screen());
        toolkit::EndProgram(0);
      }
    });
    Script({0.3});
    EXPECT_THROW(Puzzle(), toolkit::ProgramEnded);
    SetYieldHook(nullptr);
    ASSERT_NE(atStop, nullptr);
    EXPECT_EQ(Difference(*atStop, Screen()), "");
    EXPECT_THROW(Puzzle(), toolkit::ProgramEnded);
    EXPECT_EQ(Difference(*atStop, Screen()), "");
  }
}

}  // namespace
