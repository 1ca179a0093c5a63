// Rules of the effects that need screens or pictures of other sizes, or
// many scripted picks: on the memory backend only.
#include <gtest/gtest.h>

#include "effect_backend.h"
#include "toolkit/memory/memory_backend.h"

toolkit::memory::MemoryPlatform& MemoryBackendPlatform();

namespace {

struct GridCase {
  int width, height;
  std::int16_t columns, rows, stepX, stepY;
  std::int16_t fitColumns, fitRows, tileWidth, tileHeight, fitStepX, fitStepY;
};

class FitPuzzleGridTest : public testing::TestWithParam<GridCase> {};

TEST_P(FitPuzzleGridTest, FitsColumnsRowsAndSteps) {
  const GridCase& c = GetParam();
  PuzzleStateRecord puzzle;
  puzzle.Columns = c.columns;
  puzzle.Rows = c.rows;
  puzzle.StepX = c.stepX;
  puzzle.StepY = c.stepY;
  for (int pass = 0; pass < 2; ++pass) {  // a second fitting changes nothing
    FitPuzzleGrid(puzzle, c.width, c.height);
    EXPECT_EQ(puzzle.Columns, c.fitColumns) << "pass " << pass;
    EXPECT_EQ(puzzle.Rows, c.fitRows) << "pass " << pass;
    EXPECT_EQ(puzzle.TileWidth, c.tileWidth) << "pass " << pass;
    EXPECT_EQ(puzzle.TileHeight, c.tileHeight) << "pass " << pass;
    EXPECT_EQ(puzzle.StepX, c.fitStepX) << "pass " << pass;
    EXPECT_EQ(puzzle.StepY, c.fitStepY) << "pass " << pass;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FitPuzzleGridTest,
    testing::Values(
        GridCase{640, 471, 8, 5, 4, 1, 8, 3, 80, 157, 4, 1},      // the worked example
        GridCase{629, 471, 8, 5, 7, 1, 17, 3, 37, 157, 1, 1},     // 17 x 37: up from 2
        GridCase{640, 473, 8, 5, 4, 1, 8, 11, 80, 43, 4, 1},      // 11 x 43
        GridCase{640, 758, 8, 5, 4, 1, 8, 2, 80, 379, 4, 1},      // rows fall to 2
        GridCase{640, 471, 8, 5, 7, 1, 8, 3, 80, 157, 5, 1},      // StepX 7 -> 5
        GridCase{640, 471, 8, 5, 80, 2, 8, 3, 80, 157, 80, 1},    // StepX = tile, StepY 2 -> 1
        GridCase{641, 480, 20, 20, 50, 50, 641, 20, 1, 24, 1, 24},  // a prime width
        GridCase{2, 2, 2, 2, 1, 1, 2, 2, 1, 1, 1, 1}));           // the smallest area

class EffectRulesTest : public EffectTest {
 protected:
  void SetUp() override {
    EffectTest::SetUp();
    ASSERT_TRUE(Backend().IsMemory());
  }
};

// The square's x: (inner width - h) / 2, halves to even; a square wider than
// the screen is cut off at the left.
TEST_F(EffectRulesTest, PictureIsCentredWithHalvesToEven) {
  const struct {
    int width, height, x;
  } cases[] = {{640, 480, 84}, {800, 598, 106}, {400, 800, -196}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    UseScreen(c.width, c.height);
    PuzzleState = {};
    ASSERT_EQ(Puzzle(), 0);
    const int h = c.height - 9;
    ASSERT_EQ(picSig->Width(), h);
    const Frame screen = Screen();
    const Frame square(*picSig->Handle());
    // A row and column that no grid line crosses.
    const int y = 5;
    for (int x = 0; x < c.width; ++x) {
      if (x % PuzzleState.TileWidth == 0) continue;
      const bool inside = x >= c.x && x < c.x + h;
      const std::uint32_t expected = inside ? square.at(x - c.x, y) : toolkit::PixelOf(toolkit::kWhite);
      ASSERT_EQ(screen.at(x, y), expected) << "x " << x;
    }
  }
}

// cycles below 1 is raised in the caller's variable; a run of one cycle
// with Moves = M takes 2M + 2 ticks.
TEST_F(EffectRulesTest, CyclesBelowOneMeansOneCycle) {
  cycles = 0;
  SaverSettings.Moves = 3;
  ASSERT_EQ(Puzzle(), 0);
  EXPECT_EQ(cycles, 1);
  EXPECT_EQ(PuzzleState.Phase, 2);
  int ticks = 2;  // the set-up tick and the one that ends the run
  while (Puzzle() == 0 && ticks < 50) ++ticks;
  EXPECT_EQ(ticks, 2 * 3 + 2);
}

// Which direction a shuffle takes, after how many picks: a pick that fails
// at a border or undoes the last move is drawn again.
TEST_F(EffectRulesTest, ShuffleRepeatsPicksUntilOneIsLegal) {
  const struct {
    const char* name;
    double columnR, rowR;
    std::int16_t lastDirection;
    std::initializer_list<double> picks;
    std::int16_t taken;
  } cases[] = {
      // Corner 0, 0 with LastDirection 0: 0 and 3 meet the border, 1 undoes.
      {"TopLeftCorner", 0.0, 0.0, kHoleLeft, {0.1, 0.9, 0.3, 0.4, 0.6}, kHoleDown},
      // First move of the program: LastDirection 0 forbids HoleRight.
      {"FirstMove", 0.4, 0.5, 0, {0.3, 0.1}, kHoleLeft},
      {"BottomRightCorner", 0.99, 0.99, kHoleRight, {0.3, 0.6, 0.1, 0.9}, kHoleUp},
      {"UpUndoesDown", 0.4, 0.5, kHoleDown, {0.9, 0.6}, kHoleDown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PuzzleState = {};
    ASSERT_EQ(Puzzle(), 0);
    Script({c.columnR, c.rowR});
    ASSERT_EQ(Puzzle(), 0);
    PuzzleState.LastDirection = c.lastDirection;
    const int column = PuzzleState.HoleColumn, row = PuzzleState.HoleRow;
    toolkit::SetRandomSource(nullptr);
    Script(c.picks);
    long yields = YieldsOf([&] { ASSERT_EQ(Puzzle(), 0); });
    EXPECT_EQ(ScriptLeft(), 0u);
    EXPECT_EQ(PuzzleState.LastDirection, c.taken);
    const int steps = c.taken <= kHoleRight ? 80 / 4 : 157;
    EXPECT_EQ(yields, 1 + static_cast<long>(c.picks.size()) + 1 + 2 * steps + 1);
    EXPECT_EQ(PuzzleState.HoleColumn,
              column + (c.taken == kHoleLeft ? -1 : c.taken == kHoleRight ? 1 : 0));
    EXPECT_EQ(PuzzleState.HoleRow, row + (c.taken == kHoleUp ? -1 : c.taken == kHoleDown ? 1 : 0));
  }
}

// With StepX equal to the tile's width a horizontal slide is one step.
TEST_F(EffectRulesTest, StepAsWideAsTheTileSlidesInOneStep) {
  SaverSettings.StepX = 80;
  ASSERT_EQ(Puzzle(), 0);
  Script({0.3, 0.5});
  ASSERT_EQ(Puzzle(), 0);
  const Frame before = Screen();
  PuzzleState.LastDirection = kHoleDown;
  Script({0.3});
  EXPECT_EQ(YieldsOf([&] { Puzzle(); }), 1 + 1 + 2 + 1 + 1);
  Frame expected = before;
  expected.Paste(before, 240, 157, 80, 157, 160, 157);
  expected.Fill(240, 157, 80, 157, toolkit::PixelOf(toolkit::kBlack));
  EXPECT_EQ(Difference(expected, Screen()), "");
}

// A second run fits the same grid and sizes History to Moves again.
TEST_F(EffectRulesTest, SecondRunHasTheSameGridAndAFreshHistory) {
  SaverSettings.Moves = 2;
  ASSERT_EQ(Puzzle(), 0);
  const auto grid = [&] {
    return std::make_tuple(PuzzleState.Columns, PuzzleState.Rows, PuzzleState.TileWidth,
                           PuzzleState.TileHeight, PuzzleState.StepX, PuzzleState.StepY);
  };
  const auto first = grid();
  int ticks = 2;  // the set-up tick and the one that ends the run
  while (Puzzle() == 0 && ticks < 50) ++ticks;
  ASSERT_EQ(ticks, 4 * 2 + 3);
  SaverSettings.Moves = 3;
  ASSERT_EQ(Puzzle(), 0);
  EXPECT_EQ(grid(), first);
  EXPECT_EQ(PuzzleState.History, std::vector<std::int16_t>(4, 0));
}

// The marquee's height: RandomBetween(0, room above the credit line),
// rounded halves to even; a picture taller than the room starts above the
// top of the screen.
TEST_F(EffectRulesTest, MarqueeHeightRange) {
  MemoryBackendPlatform().SetPicture(toolkit::Picture::kMarquee1,
                                     toolkit::memory::PatternPicture(100, 500, false));
  auto tall = Backend().platform().CreatePictureBox({toolkit::Picture::kMarquee1, toolkit::kWhite});
  const struct {
    toolkit::PictureBox* picture;
    double r;
    int y;
  } cases[] = {
      {picBmp[0].get(), 0.0, 0},      {picBmp[0].get(), 0.5, 177},
      {picBmp[0].get(), 0.9999, 354}, {tall.get(), 0.0, 0},
      {tall.get(), 0.5, -14},  // 0.5 x (480 - 500 - 9) = -14.5
  };
  for (const auto& c : cases) {
    MarqueeState = {};
    Script({c.r});
    ASSERT_EQ(MarqueeTick(MarqueeState, *form, *c.picture), 0);
    EXPECT_EQ(MarqueeState.Y, c.y) << c.r;
  }
}

}  // namespace
