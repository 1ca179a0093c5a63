// The marquee's worked example at 640 x 480, every tick of the crossing.
#include <gtest/gtest.h>

#include "display/credits.h"
#include "effect_backend.h"

namespace {

const std::uint32_t kBlackPixel = toolkit::PixelOf(toolkit::kBlack);

class MarqueeTest : public EffectTest {
 protected:
  // Runs a whole crossing of picture i, checking the screen after every
  // tick: the set-up frame, with the picture at X but for its last column.
  // Returns the number of crossing ticks.
  int Cross(int i, double yR) {
    Script({yR});
    EXPECT_EQ(Marquee(i), 0);
    const Frame base = Screen();
    const Frame picture(*picBmp[i]->Handle());
    int ticks = 0;
    int faults = 0;
    std::int16_t result = 0;
    while (result == 0 && ticks < 5000) {
      result = Marquee(i);
      ++ticks;
      Frame expected = base;
      expected.Paste(picture, 0, 0, picture.width - 1, picture.height, MarqueeState.X,
                     MarqueeState.Y);
      if (auto d = Difference(expected, Screen()); !d.empty() && ++faults <= 3) {
        ADD_FAILURE() << "at X = " << MarqueeState.X << ": " << d;
      }
    }
    EXPECT_EQ(result, -1);
    return ticks;
  }
};

TEST_F(MarqueeTest, SetUpTickClearsTheScreenAndPlacesThePicture) {
  form->SetBackColor(toolkit::kWhite);
  Script({0.5});
  long yields = YieldsOf([&] { EXPECT_EQ(Marquee(0), 0); });
  EXPECT_EQ(yields, 2);
  EXPECT_EQ(MarqueeState.Running, -1);
  EXPECT_EQ(MarqueeState.PictureWidth, 115);
  EXPECT_EQ(MarqueeState.PictureHeight, 117);
  EXPECT_EQ(MarqueeState.X, 641);
  EXPECT_EQ(MarqueeState.Y, 177);  // 0.5 x (480 - 117 - 9)
  EXPECT_EQ(MarqueeState.FormDC, form->Handle());
  EXPECT_EQ(MarqueeState.PictureDC, picBmp[0]->Handle());
  ASSERT_EQ(form->TextHeight(CreditLine()), 9);
  // Black above the credit line, something printed in its band.
  const Frame screen = Screen();
  EXPECT_EQ(Difference(Frame(640, 480, kBlackPixel), screen, 0, 471), "");
  EXPECT_NE(Difference(Frame(640, 480, kBlackPixel), screen, 471, 480), "");
}

// X runs from 640 down to -116: 757 crossing ticks, 758 with the set-up.
TEST_F(MarqueeTest, CrossingOfTheFirstPictureTickByTick) {
  EXPECT_EQ(Cross(0, 0.5), 757);
  EXPECT_EQ(MarqueeState.X, -116);
  EXPECT_EQ(MarqueeState.Running, 0);
}

// Each crossing reads its own picture's size and handle and draws its own
// height; the second starts by clearing the first away.
TEST_F(MarqueeTest, TwoCrossingsWithDifferentPictures) {
  EXPECT_EQ(Cross(0, 0.9999), 640 + 115 + 2);
  EXPECT_EQ(MarqueeState.Y, 354) << "the top of the range is reached";
  EXPECT_EQ(Cross(1, 0.25), 640 + 553 + 2);
  EXPECT_EQ(MarqueeState.PictureWidth, 553);
  EXPECT_EQ(MarqueeState.PictureHeight, 130);
  EXPECT_EQ(MarqueeState.PictureDC, picBmp[1]->Handle());
  EXPECT_EQ(MarqueeState.Y, 85);  // 0.25 x 341 = 85.25
}

TEST_F(MarqueeTest, CrossingTickYieldsAfterEachCopy) {
  Script({0.5});
  Marquee(0);
  for (int i = 0; i < 141; ++i) Marquee(0);
  ASSERT_EQ(MarqueeState.X, 500);
  const Frame before = Screen();
  const Frame picture(*picBmp[0]->Handle());
  std::vector<std::string> faults;
  SetYieldHook([&](long n) {
    Frame expected = before;
    if (n >= 2) expected.Paste(picture, 0, 0, 115, 117, 499, 177);
    if (n >= 3) expected.Fill(499 + 114, 177, 1, 117, kBlackPixel);
    if (auto d = Difference(expected, Screen()); !d.empty()) faults.push_back(d);
  });
  EXPECT_EQ(Marquee(0), 0);
  SetYieldHook(nullptr);
  EXPECT_EQ(faults, std::vector<std::string>{});
}

// Ending the program in a yield of a crossing tick: the column it was about
// to black out stays as it is, and nothing more is drawn.
TEST_F(MarqueeTest, StopInsideATickDrawsNothingMore) {
  Script({0.5});
  Marquee(0);
  for (int i = 0; i < 200; ++i) Marquee(0);
  std::unique_ptr<Frame> atStop;
  SetYieldHook([&](long n) {
    if (n == 2) {
      atStop = std::make_unique<Frame>(Screen());
      toolkit::EndProgram(0);
    }
  });
  EXPECT_THROW(Marquee(0), toolkit::ProgramEnded);
  SetYieldHook(nullptr);
  ASSERT_NE(atStop, nullptr);
  EXPECT_EQ(Difference(*atStop, Screen()), "");
  EXPECT_NE(Screen().at(MarqueeState.X + 114, MarqueeState.Y), kBlackPixel);
  EXPECT_THROW(Marquee(0), toolkit::ProgramEnded);
  EXPECT_EQ(Difference(*atStop, Screen()), "");
}

}  // namespace
