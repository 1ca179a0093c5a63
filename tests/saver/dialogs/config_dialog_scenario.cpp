// The configuration dialog as a user works it, in either view: what it shows
// when it opens, what its arrows, bars, boxes and keys do, its grid preview,
// the about box it opens, and what "Aceptar" and "Cancelar" leave in the
// settings. Each view's test program runs it with its own driver.
#include "config_dialog_scenario.h"

#include <gtest/gtest.h>

#include "display/credits.h"
#include "settings.h"

int PreviewPixels::Count(std::uint32_t colour) const {
  int count = 0;
  for (std::uint32_t pixel : pixels) count += pixel == colour;
  return count;
}

namespace {

const std::uint32_t kBlack = toolkit::PixelOf(toolkit::kBlack);
const std::uint32_t kWhite = toolkit::PixelOf(toolkit::kWhite);
const std::uint32_t kBlue = toolkit::PixelOf(kPreviewBlue);
const std::uint32_t kRed = toolkit::PixelOf(kPreviewRed);

class ConfigDialogScenario : public testing::Test {
 protected:
  void SetUp() override { SaverSettings = DefaultSaverSettings(); }
  static ConfigDialogDriver& D() { return DialogDriver(); }
};

TEST_F(ConfigDialogScenario, LoadClipsTheIntervalWhichCancelKeeps) {
  SaverSettings.TimerInterval = 250;
  SaverSettings.StepX = 60;
  SaverSettings.Moves = 500;
  EXPECT_TRUE(D().WhileShown([] {
    EXPECT_EQ(D().Bar("hsbVel"), 100);
    EXPECT_EQ(D().Text("txtHor"), u"60");
    EXPECT_EQ(D().Text("txtVer"), u"1");
    EXPECT_EQ(D().Text("txtMov"), u"500");
    EXPECT_EQ(D().Bar("hscNumWide"), 8);
    EXPECT_EQ(D().Bar("vscNumHigh"), 5);
    EXPECT_EQ(SaverSettings.TimerInterval, 100);
    D().ClickButton("cmdCancelar");
  }));
  EXPECT_EQ(SaverSettings.TimerInterval, 100);
  EXPECT_EQ(SaverSettings.StepX, 60);
  EXPECT_EQ(SaverSettings.Moves, 500);
}

// The number boxes are for reading: a click hands the focus on to
// "Aceptar", and a key typed then changes nothing.
TEST_F(ConfigDialogScenario, NumberBoxesGiveTheirFocusToAceptar) {
  EXPECT_TRUE(D().WhileShown([] {
    EXPECT_TRUE(D().HasFocus("cmdAceptar"));
    for (const char* name : {"txtHor", "txtVer", "txtMov"}) {
      const std::u16string before = D().Text(name);
      D().ClickAndType(name, u'7');
      EXPECT_TRUE(D().HasFocus("cmdAceptar")) << name;
      EXPECT_EQ(D().Text(name), before) << name;
    }
  }));
}

TEST_F(ConfigDialogScenario, SpinArrowsStepTheirBoxOncePerClick) {
  SaverSettings.StepY = 2;
  SaverSettings.Moves = 99;
  EXPECT_TRUE(D().WhileShown([] {
    D().ClickSpin("spnVer", false);
    EXPECT_EQ(D().Text("txtVer"), u"1");
    D().ClickSpin("spnVer", false);
    EXPECT_EQ(D().Text("txtVer"), u"1");
    D().ClickSpin("spnVer", true);
    EXPECT_EQ(D().Text("txtVer"), u"2");
    D().ClickSpin("spnMov", true);
    EXPECT_EQ(D().Text("txtMov"), u"100");
    D().ClickSpin("spnHor", true);
    EXPECT_EQ(D().Text("txtHor"), u"5");
    // Two clicks in quick succession are two steps, not a double click.
    D().ClickSpin("spnHor", true);
    D().ClickSpin("spnHor", true);
    EXPECT_EQ(D().Text("txtHor"), u"7");
    // The arrows leave the focus where it was, so Enter still means "Aceptar".
    EXPECT_TRUE(D().HasFocus("cmdAceptar"));
  }));
}

TEST_F(ConfigDialogScenario, RowsBarsUpArrowAddsARowUpToTwenty) {
  SaverSettings.Rows = 18;
  EXPECT_TRUE(D().WhileShown([] {
    for (int expected : {19, 20, 20}) {
      D().ClickRowsUpArrow();
      EXPECT_EQ(D().Bar("vscNumHigh"), expected);
    }
    D().MoveBar("vscNumHigh", BarMove::kToMaximum);  // the bottom
    EXPECT_EQ(D().Bar("vscNumHigh"), 2);
  }));
}

// The screen of the tests holds an 8 x 5 grid in whole pixels, but neither
// 7 columns nor 7 rows.
TEST_F(ConfigDialogScenario, PreviewLabelIsBlueOnlyWhenTheScreenHoldsTheGrid) {
  EXPECT_TRUE(D().WhileShown([] {
    EXPECT_GT(D().Preview().Count(kBlue), 20) << "8 x 5";
    EXPECT_EQ(D().Preview().Count(kRed), 0) << "8 x 5";
    D().MoveBar("hscNumWide", BarMove::kLineUp);
    EXPECT_EQ(D().Bar("hscNumWide"), 7);
    EXPECT_GT(D().Preview().Count(kRed), 20) << "7 x 5";
    EXPECT_EQ(D().Preview().Count(kBlue), 0) << "7 x 5";
    D().MoveBar("hscNumWide", BarMove::kLineDown);
    D().MoveBar("vscNumHigh", BarMove::kLineUp);
    D().MoveBar("vscNumHigh", BarMove::kLineUp);
    EXPECT_EQ(D().Bar("vscNumHigh"), 7);
    EXPECT_GT(D().Preview().Count(kRed), 20) << "8 x 7";
    EXPECT_EQ(D().Preview().Count(kBlue), 0) << "8 x 7";
  }));
}

TEST_F(ConfigDialogScenario, TwoByTwoPreviewHasOneCrossInTheMiddleThatSurvivesRepaint) {
  SaverSettings.Columns = 2;
  SaverSettings.Rows = 2;
  EXPECT_TRUE(D().WhileShown([] {
    const PreviewPixels image = D().Preview();
    const int width = image.width, height = image.height;
    ASSERT_EQ(width, 138);
    ASSERT_EQ(height, 93);
    const int middleX = 69, middleY = 46;  // 138 / 2 and 93 / 2, rounded to even
    // Away from the label, the edges each cross one line.
    for (int x = 0; x < width; ++x) {
      EXPECT_EQ(image.At(x, 0), x == middleX ? kBlack : kWhite) << x;
      EXPECT_EQ(image.At(x, height - 1), x == middleX ? kBlack : kWhite) << x;
    }
    for (int y = 0; y < height; ++y) {
      EXPECT_EQ(image.At(0, y), y == middleY ? kBlack : kWhite) << y;
      EXPECT_EQ(image.At(width - 1, y), y == middleY ? kBlack : kWhite) << y;
    }
    // The lines run the whole way, but for the label's letters on them, and
    // there is no other line anywhere.
    int crossNotBlack = 0, blackElsewhere = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const bool onCross = x == middleX || y == middleY;
        const bool black = image.At(x, y) == kBlack;
        crossNotBlack += onCross && !black;
        blackElsewhere += !onCross && black;
      }
    }
    EXPECT_LT(crossNotBlack, 40);
    EXPECT_EQ(blackElsewhere, 0);
    // What the window shows after a repaint is the drawing.
    const PreviewPixels shown = D().PreviewShown();
    ASSERT_EQ(shown.width, width);
    ASSERT_EQ(shown.height, height);
    EXPECT_EQ(shown.pixels, image.pixels);
  }));
}

TEST_F(ConfigDialogScenario, EnterIsAceptarWhichStoresExactlyWhatIsShown) {
  SaverSettings.StepX = 60;
  SaverSettings.Moves = 99;
  EXPECT_TRUE(D().WhileShown([] {
    D().MoveBar("hsbVel", BarMove::kToMinimum);
    D().MoveBar("hscNumWide", BarMove::kToMaximum);
    D().MoveBar("vscNumHigh", BarMove::kToMaximum);
    D().ClickSpin("spnMov", true);
    D().ClickSpin("spnHor", true);
    ASSERT_EQ(D().Text("txtMov"), u"100");
    D().Press(DialogKey::kEnter);
  }));
  EXPECT_EQ(SaverSettings.TimerInterval, 0);
  EXPECT_EQ(SaverSettings.StepX, 61);
  EXPECT_EQ(SaverSettings.StepY, 1);
  EXPECT_EQ(SaverSettings.Columns, 20);
  EXPECT_EQ(SaverSettings.Rows, 2);
  EXPECT_EQ(SaverSettings.Moves, 100);
}

// Esc presses "Acerca de...", the cancel button: the about box opens with
// the credits and its two pictures at their own sizes, closes with Enter or
// Esc, and the dialog stays as it was.
TEST_F(ConfigDialogScenario, EscOpensTheAboutBoxAndLeavesTheDialogAsItWas) {
  SaverSettings.Moves = 7;
  EXPECT_TRUE(D().WhileShown([] {
    const ConfigControls before = D().Controls();
    for (DialogKey closeKey : {DialogKey::kEnter, DialogKey::kEsc}) {
      const AboutBoxSeen about = D().OpenAboutBoxClosingWith(closeKey);
      EXPECT_TRUE(about.opened);
      EXPECT_EQ(about.title, u"Protector de pantalla da TEZ");
      ASSERT_EQ(about.labels.size(), 3u);
      for (int i = 0; i < 3; ++i) EXPECT_EQ(about.labels[i], CreditText(i + 1)) << i;
      EXPECT_EQ(about.pictures,
                (std::vector<std::pair<int, int>>{{140, 128}, {115, 117}}));
      const ConfigControls after = D().Controls();
      EXPECT_EQ(after.moves, before.moves);
      EXPECT_EQ(after.interval, before.interval);
      EXPECT_EQ(after.columns, before.columns);
      EXPECT_EQ(after.rows, before.rows);
    }
  }));
  EXPECT_EQ(SaverSettings.Moves, 7);
}

}  // namespace
