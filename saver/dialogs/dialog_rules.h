// The rules of the configuration dialog, apart from its widgets: what the
// controls show when it loads, what "Aceptar" stores, the spin buttons' steps
// and the grid preview's lines, label and colour. Plain functions, so tests
// call them without a window.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "settings.h"
#include "toolkit/toolkit.h"

// Maximum of hsbVel: the longest tick interval the dialog can show.
inline constexpr int kIntervalMaximum = 100;
// Neither spin button goes below 1, nor above what a 16-bit field holds.
inline constexpr int kSpinMinimum = 1;
inline constexpr int kSpinMaximum = std::numeric_limits<std::int16_t>::max();

// The values of frmSaverConfig's six controls.
struct ConfigControls {
  int interval = 0;          // hsbVel
  std::u16string stepX;      // txtHor
  std::u16string stepY;      // txtVer
  std::u16string moves;      // txtMov
  int columns = 2;           // hscNumWide
  int rows = 2;              // vscNumHigh
};

// Load steps 2 to 5. Clips the record's own TimerInterval to the maximum of
// hsbVel first, so the clipped value is what is written afterwards even when
// the dialog is cancelled; then gives what the controls show.
ConfigControls LoadConfigControls(SaverSettingsRecord& settings);

// The store steps of "Aceptar", in their order: each field gets what its
// control shows, the boxes' numbers read as they stand.
void StoreConfigControls(const ConfigControls& controls, SaverSettingsRecord& settings);

// A number box's text read as a number: blanks skipped, an optional sign, the
// digits up to the first other character; no digits give 0. Held to the
// 16-bit range.
std::int16_t BoxNumber(std::u16string_view text);
// The decimal text a number box shows: no sign for positive numbers, no
// leading blank, every digit.
std::u16string BoxText(int number);

// The spin buttons: the box's new text after one press. Down writes the number
// minus 1 only when it is above 1; up writes the number plus 1 until 32767.
// When nothing is written, the text comes back as it was.
std::u16string SpinDown(std::u16string_view boxText);
std::u16string SpinUp(std::u16string_view boxText);

// The preview's label: columns, " x ", rows.
std::u16string GridPreviewLabel(int columns, int rows);
inline constexpr toolkit::Color kPreviewBlue{0, 0, 255};
inline constexpr toolkit::Color kPreviewRed{255, 0, 0};
// Blue when the screen's size in twips, each rounded to a whole number, is a
// whole multiple of the grid (columns across, rows down); red otherwise.
toolkit::Color GridPreviewColor(int columns, int rows, double screenWidthTwips,
                                double screenHeightTwips);
// Pixel positions of the inner lines of a grid of cells across pixels: one
// line per boundary between two cells (cells - 1 of them), none on the
// border. Line i lies at i * pixels / cells, rounded, as a scale of cells
// units maps onto the pixels.
std::vector<int> GridLinePixels(int cells, int pixels);
// Where a text of the given size starts so that it is centred in an area.
int CentredStart(double area, double text);

// The left or top of a window centred on the screen, both sizes in twips.
double CentredTwips(double screenTwips, double windowTwips);
