/*
 * Checks the rules behind the configuration dialog with plain values, no window needed. Settings
 * go from a record to the controls' texts and numbers by LoadConfigControls and back by
 * StoreConfigControls. The other tests call the spin steps and the preview's label, colour and
 * line positions directly, so no test depends on another.
 */
#include "dialogs/dialog_rules.h"

#include <gtest/gtest.h>

namespace {

// Takes ints so that the tests can list plain numbers, each narrowed to the record's 16 bits;
// 32767 is the largest that fits.
SaverSettingsRecord Record(int interval, int stepX, int stepY, int columns, int rows, int moves) {
  SaverSettingsRecord record;
  record.TimerInterval = static_cast<std::int16_t>(interval);
  record.StepX = static_cast<std::int16_t>(stepX);
  record.StepY = static_cast<std::int16_t>(stepY);
  record.Columns = static_cast<std::int16_t>(columns);
  record.Rows = static_cast<std::int16_t>(rows);
  record.Moves = static_cast<std::int16_t>(moves);
  return record;
}

TEST(DialogRules, LoadClipsTheRecordsIntervalAndShowsNumbersWhole) {
  struct Case {
    int interval, clipped;
  } cases[] = {{250, 100}, {101, 100}, {100, 100}, {1, 1}};
  for (const Case& c : cases) {
    // Loading also writes the clipped interval back: 250 becomes 100 in the record as well as in
    // the controls.
    SaverSettingsRecord record = Record(c.interval, 4, 1, 8, 5, 40);
    ConfigControls controls = LoadConfigControls(record);
    EXPECT_EQ(record.TimerInterval, c.clipped) << c.interval;
    EXPECT_EQ(controls.interval, c.clipped) << c.interval;
  }
  SaverSettingsRecord record = Record(10, 75, 1, 20, 2, 32767);
  ConfigControls controls = LoadConfigControls(record);
  EXPECT_EQ(controls.stepX, u"75");
  EXPECT_EQ(controls.stepY, u"1");
  EXPECT_EQ(controls.moves, u"32767");
  EXPECT_EQ(controls.columns, 20);
  EXPECT_EQ(controls.rows, 2);
}

TEST(DialogRules, StoreTakesWhatTheControlsShow) {
  SaverSettingsRecord record = Record(10, 4, 1, 8, 5, 40);
  record.IniPath = u"/somewhere/tezsaver.INI";
  // The controls' order is not that of Record: the moves, 500, come before the columns and rows.
  StoreConfigControls({0, u"51", u"123", u"500", 19, 3}, record);
  EXPECT_EQ(record.TimerInterval, 0);
  EXPECT_EQ(record.StepX, 51);
  EXPECT_EQ(record.StepY, 123);
  EXPECT_EQ(record.Moves, 500);
  EXPECT_EQ(record.Columns, 19);
  EXPECT_EQ(record.Rows, 3);
  EXPECT_EQ(record.IniPath, u"/somewhere/tezsaver.INI");
}

TEST(DialogRules, SpinStepsStopAtOneAndAtTheFieldsLimit) {
  struct Case {
    std::u16string box, down, up;
  } cases[] = {
      {u"1", u"1", u"2"},           {u"2", u"1", u"3"},
      {u"99", u"98", u"100"},       {u"100", u"99", u"101"},
      {u"32767", u"32766", u"32767"}, {u"0", u"0", u"1"},
  };
  // A box at "0" stays there on the way down; it is not lifted to 1.
  for (const Case& c : cases) {
    EXPECT_EQ(SpinDown(c.box), c.down) << std::string(c.box.begin(), c.box.end());
    EXPECT_EQ(SpinUp(c.box), c.up) << std::string(c.box.begin(), c.box.end());
  }
}

TEST(DialogRules, PreviewLabelAndColourFollowTheScreensTwips) {
  EXPECT_EQ(GridPreviewLabel(8, 5), u"8 x 5");
  EXPECT_EQ(GridPreviewLabel(20, 12), u"20 x 12");
  struct Case {
    int columns, rows;
    double width, height;
    toolkit::Color colour;
  } cases[] = {
      {8, 5, 12000, 9000, kPreviewBlue},
      {7, 5, 12000, 9000, kPreviewRed},   // 12000 is no multiple of 7
      {8, 7, 12000, 9000, kPreviewRed},   // 9000 is no multiple of 7
      {8, 5, 11999.6, 9000.4, kPreviewBlue},  // rounded first
      {16, 20, 19200, 10800, kPreviewBlue},
      {16, 20, 19200, 10810, kPreviewRed},
  };
  // Blue needs both divisions to come out even: 10800 / 20 is 540, but 10810 / 20 is 540.5, hence
  // red.
  for (const Case& c : cases) {
    EXPECT_EQ(GridPreviewColor(c.columns, c.rows, c.width, c.height), c.colour)
        << c.columns << " x " << c.rows << " on " << c.width << " x " << c.height;
  }
}

TEST(DialogRules, GridLinesLieBetweenTheCellsNeverOnTheBorder) {
  EXPECT_EQ(GridLinePixels(2, 138), std::vector<int>{69});
  EXPECT_TRUE(GridLinePixels(1, 138).empty());
  // 138 / 8 is 17.25, so the lines cannot be evenly spaced in whole pixels; the test asks only for
  // rising positions.
  std::vector<int> lines = GridLinePixels(8, 138);
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_GT(lines.front(), 0);
  EXPECT_LT(lines.back(), 138);
  for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_GT(lines[i], lines[i - 1]);
  EXPECT_EQ(GridLinePixels(20, 93).size(), 19u);
}

}  // namespace
