/*
 * Converts between the settings record and what the configuration dialog shows, and computes the
 * grid preview's lines, label and colour. Loading turns numbers into box text with BoxText, and
 * storing reads them back with BoxNumber, which yields a number for any text. The spin functions
 * go through the same pair, so they agree with what would be stored. No state is kept between
 * calls.
 */
#include "dialogs/dialog_rules.h"

#include <algorithm>
#include <cmath>

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

}  // namespace

ConfigControls LoadConfigControls(SaverSettingsRecord& settings) {
  // Only the upper end is clipped: 250 becomes 100, while a negative interval passes through
  // unchanged.
  if (settings.TimerInterval > kIntervalMaximum) settings.TimerInterval = kIntervalMaximum;
  ConfigControls controls;
  controls.interval = settings.TimerInterval;
  controls.stepX = BoxText(settings.StepX);
  controls.stepY = BoxText(settings.StepY);
  controls.moves = BoxText(settings.Moves);
  controls.columns = settings.Columns;
  controls.rows = settings.Rows;
  return controls;
}

void StoreConfigControls(const ConfigControls& controls, SaverSettingsRecord& settings) {
  settings.TimerInterval = static_cast<std::int16_t>(controls.interval);
  settings.StepX = BoxNumber(controls.stepX);
  settings.StepY = BoxNumber(controls.stepY);
  settings.Columns = static_cast<std::int16_t>(controls.columns);
  settings.Rows = static_cast<std::int16_t>(controls.rows);
  settings.Moves = BoxNumber(controls.moves);
}

std::int16_t BoxNumber(std::u16string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  // The index moves past either sign, but only a minus sets the flag; a sign with no digits after
  // it still gives 0.
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  long value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    // Stop growing once past the range; the result is held to it below.
    if (value <= 40000) value = value * 10 + (text[i] - u'0');
  }
  if (negative) value = -value;
  // Clamping before the cast prevents wrapping: "40000" gives 32767, and " -12a" gives -12.
  return static_cast<std::int16_t>(std::clamp(value, -32768L, 32767L));
}

std::u16string BoxText(int number) { return toolkit::DecimalText(number); }

std::u16string SpinDown(std::u16string_view boxText) {
  int number = BoxNumber(boxText);
  // "1", "0" and an empty box stay as they are; "40000" reads as 32767 and so becomes "32766".
  if (number > kSpinMinimum) return BoxText(number - 1);
  return std::u16string(boxText);
}

std::u16string SpinUp(std::u16string_view boxText) {
  int number = BoxNumber(boxText);
  if (number < kSpinMaximum) return BoxText(number + 1);
  return std::u16string(boxText);
}

std::u16string GridPreviewLabel(int columns, int rows) {
  return toolkit::DecimalText(columns) + u" x " + toolkit::DecimalText(rows);
}

toolkit::Color GridPreviewColor(int columns, int rows, double screenWidthTwips,
                                double screenHeightTwips) {
  auto width = static_cast<long long>(std::nearbyint(screenWidthTwips));
  auto height = static_cast<long long>(std::nearbyint(screenHeightTwips));
  // The bars never hold 0, but a zero divisor must not end the program.
  if (columns == 0 || rows == 0) return kPreviewRed;
  // A screen of 15360 by 11520 twips is blue for 8 x 5, but red for 7 x 5, as 15360 leaves 2 over
  // when divided by 7.
  if (width % columns != 0 || height % rows != 0) return kPreviewRed;
  return kPreviewBlue;
}

std::vector<int> GridLinePixels(int cells, int pixels) {
  std::vector<int> lines;
  for (int i = 1; i < cells; ++i) {
    // Multiplying as double before dividing keeps the fraction for rounding. In the default
    // rounding mode halves go to the even pixel: 8 cells over 100 pixels start with lines at 12,
    // 25 and 38.
    lines.push_back(static_cast<int>(std::nearbyint(static_cast<double>(i) * pixels / cells)));
  }
  return lines;
}

int CentredStart(double area, double text) {
  // Negative when the text is larger than the area, so it overhangs both sides equally.
  return static_cast<int>(std::nearbyint((area - text) / 2));
}

double CentredTwips(double screenTwips, double windowTwips) {
  return (screenTwips - windowTwips) * 0.5;
}
