// The sliding puzzle, as a state and a step: every tick does one thing (set
// up, cut the hole, one shuffle move, one restore move) and yields at fixed
// points, so input is seen even in the middle of a slide. Nothing here waits.
#include "display/puzzle.h"

#include <cmath>

#include "display/credits.h"
#include "settings.h"

using toolkit::BitBlt;
using toolkit::RasterOp;
using toolkit::RoundHalfEven;
using toolkit::YieldEvents;

PuzzleStateRecord PuzzleState;
toolkit::Hdc SaverDC = nullptr;
std::int16_t HoleColumn = 0;
std::int16_t HoleRow = 0;
std::int16_t TileWidth = 0;
std::int16_t TileHeight = 0;

namespace {

constexpr std::int16_t kTrue = -1;
constexpr std::int16_t kFalse = 0;

// A random pick among n values: the integer part of r * n.
std::int16_t RandomPick(int n) {
  return static_cast<std::int16_t>(std::floor(toolkit::Rnd() * n));
}

constexpr std::int16_t Opposite(std::int16_t d) {
  switch (d) {
    case kHoleLeft:
      return kHoleRight;
    case kHoleRight:
      return kHoleLeft;
    case kHoleDown:
      return kHoleUp;
    default:
      return kHoleDown;
  }
}

bool IsLegalShuffle(std::int16_t d) {
  switch (d) {
    case kHoleLeft:
      return HoleColumn > 0 && PuzzleState.LastDirection != kHoleRight;
    case kHoleRight:
      return HoleColumn < SaverSettings.Columns - 1 && PuzzleState.LastDirection != kHoleLeft;
    case kHoleDown:
      return HoleRow < SaverSettings.Rows - 1 && PuzzleState.LastDirection != kHoleUp;
    default:
      return HoleRow > 0 && PuzzleState.LastDirection != kHoleDown;
  }
}

void Slide(std::int16_t d) {
  std::int32_t step = 0;
  switch (d) {
    case kHoleLeft:
      step = -SaverSettings.StepX;
      SlideTileHorizontal(step);
      break;
    case kHoleRight:
      step = SaverSettings.StepX;
      SlideTileHorizontal(step);
      break;
    case kHoleDown:
      step = SaverSettings.StepY;
      SlideTileVertical(step);
      break;
    default:
      step = -SaverSettings.StepY;
      SlideTileVertical(step);
      break;
  }
}

std::int16_t SetUpTick(toolkit::Form& form, toolkit::PictureBox& picSig, std::int16_t& cycles) {
  PuzzleState.Started = kTrue;
  const std::u16string creditLine = CreditLine();
  if (cycles < 1) cycles = 1;
  form.SetBackColor(toolkit::kWhite);
  toolkit::Platform& platform = toolkit::CurrentPlatform();
  form.Move(0, 0, platform.ScreenWidthTwips(), platform.ScreenHeightTwips());
  PrintCreditLine(form, creditLine);
  YieldEvents();

  const auto h = static_cast<std::int32_t>(
      RoundHalfEven(form.ScaleHeight() - form.TextHeight(creditLine)));
  const auto w = static_cast<std::int32_t>(RoundHalfEven(form.ScaleWidth()));
  FitPuzzleGrid(w, h);
  picSig.Resize(h, h);
  picSig.Refresh();
  YieldEvents();

  const int pictureWidth = static_cast<int>(RoundHalfEven(picSig.Width()));
  const int pictureHeight = static_cast<int>(RoundHalfEven(picSig.Height()));
  const int x = static_cast<int>(RoundHalfEven((form.ScaleWidth() - picSig.Width()) / 2));
  BitBlt(form.Handle(), x, 0, pictureWidth, pictureHeight, picSig.Handle(), 0, 0,
         RasterOp::kSrcCopy);
  form.Show();
  SaverDC = form.Handle();
  // Each line lies on the left or top edge of its cells, so a sliding tile
  // carries its own pieces of the grid along.
  for (int i = 0; i < SaverSettings.Columns; ++i) {
    form.Line(i * TileWidth, 0, i * TileWidth, h, toolkit::kBlack);
  }
  for (int i = 0; i < SaverSettings.Rows; ++i) {
    form.Line(0, i * TileHeight, form.ScaleWidth(), i * TileHeight, toolkit::kBlack);
  }
  YieldEvents();

  PuzzleState.History.assign(static_cast<std::size_t>(SaverSettings.Moves) + 1, 0);
  PuzzleState.Phase = static_cast<std::int16_t>(cycles * 2);
  PuzzleState.MoveIndex = 1;
  PuzzleState.NeedHole = kTrue;
  YieldEvents();
  return kFalse;
}

std::int16_t HoleTick(toolkit::PictureBox& picTmp) {
  PuzzleState.NeedHole = kFalse;
  HoleColumn = RandomPick(SaverSettings.Columns);
  HoleRow = RandomPick(SaverSettings.Rows);
  picTmp.Resize(TileWidth + 1, TileHeight + 1);
  BitBlt(picTmp.Handle(), 0, 0, TileWidth, TileHeight, SaverDC, HoleColumn * TileWidth,
         HoleRow * TileHeight, RasterOp::kSrcCopy);
  YieldEvents();
  BitBlt(SaverDC, HoleColumn * TileWidth, HoleRow * TileHeight, TileWidth, TileHeight, nullptr,
         0, 0, RasterOp::kBlackness);
  YieldEvents();
  return kFalse;
}

std::int16_t ShuffleTick() {
  for (;;) {
    const std::int16_t d = RandomPick(4);
    const bool legal = IsLegalShuffle(d);
    if (legal) {
      Slide(d);
      PuzzleState.LastDirection = d;
      PuzzleState.History[PuzzleState.MoveIndex] = Opposite(d);
    }
    // After a slide it ends the frame of its last step.
    toolkit::YieldFrame();
    if (legal) break;
  }
  if (PuzzleState.MoveIndex == SaverSettings.Moves) {
    --PuzzleState.Phase;
  } else {
    ++PuzzleState.MoveIndex;
  }
  YieldEvents();
  return kFalse;
}

std::int16_t RestoreTick(toolkit::PictureBox& picTmp) {
  Slide(PuzzleState.History[PuzzleState.MoveIndex]);
  toolkit::YieldFrame();
  if (PuzzleState.MoveIndex != 1) {
    --PuzzleState.MoveIndex;
    return kFalse;
  }
  // The hole is back where it was cut: the saved tile makes the picture whole.
  BitBlt(SaverDC, HoleColumn * TileWidth, HoleRow * TileHeight, TileWidth, TileHeight,
         picTmp.Handle(), 0, 0, RasterOp::kSrcCopy);
  YieldEvents();
  if (PuzzleState.Phase == 1) {
    PuzzleState.Started = kFalse;
    return kTrue;
  }
  --PuzzleState.Phase;
  PuzzleState.NeedHole = kTrue;
  return kFalse;
}

}  // namespace

std::int16_t PuzzleTick(toolkit::Form& form, toolkit::PictureBox& picSig,
                        toolkit::PictureBox& picTmp, std::int16_t& cycles) {
  YieldEvents();
  if (!PuzzleState.Started) return SetUpTick(form, picSig, cycles);
  if (PuzzleState.NeedHole) return HoleTick(picTmp);
  if (PuzzleState.Phase % 2 == 0) return ShuffleTick();
  return RestoreTick(picTmp);
}

void FitPuzzleGrid(std::int32_t width, std::int32_t height) {
  auto& s = SaverSettings;
  while (width % s.Columns != 0) --s.Columns;
  if (s.Columns == 1) {
    s.Columns = 2;
    while (width % s.Columns != 0) ++s.Columns;
  }
  while (height % s.Rows != 0) --s.Rows;
  if (s.Rows == 1) {
    s.Rows = 2;
    while (height % s.Rows != 0) ++s.Rows;
  }
  TileWidth = static_cast<std::int16_t>(width / s.Columns);
  TileHeight = static_cast<std::int16_t>(height / s.Rows);
  while (TileWidth % s.StepX != 0) --s.StepX;
  while (TileHeight % s.StepY != 0) --s.StepY;
}

// The tile is redrawn whole at each step and the strip it uncovers is made
// black, so the slide touches nothing else and needs no off-screen copy. The
// yield before a step's copy ends the frame of the step before (and the
// tick's yield after the slide that of its last step): there the screen holds
// whole steps, and on a display each is shown and taken before the next is
// drawn, so every step is seen.
void SlideTileHorizontal(std::int32_t& dx) {
  const int y = HoleRow * TileHeight;
  const int last = HoleColumn * TileWidth + dx;
  HoleColumn = static_cast<std::int16_t>(HoleColumn + (dx < 0 ? -1 : 1));
  const int first = HoleColumn * TileWidth;
  YieldEvents();
  for (int x = first; dx > 0 ? x >= last : x <= last; x -= dx) {
    toolkit::YieldFrame();
    BitBlt(SaverDC, x - dx, y, TileWidth, TileHeight, SaverDC, x, y, RasterOp::kSrcCopy);
    YieldEvents();
    if (dx < 0) {
      BitBlt(SaverDC, x, y, -dx, TileHeight, nullptr, 0, 0, RasterOp::kBlackness);
    } else {
      BitBlt(SaverDC, x - dx + TileWidth, y, dx, TileHeight, nullptr, 0, 0, RasterOp::kBlackness);
    }
  }
}

void SlideTileVertical(std::int32_t& dy) {
  const int x = HoleColumn * TileWidth;
  const int last = HoleRow * TileHeight + dy;
  HoleRow = static_cast<std::int16_t>(HoleRow + (dy < 0 ? -1 : 1));
  const int first = HoleRow * TileHeight;
  YieldEvents();
  for (int y = first; dy > 0 ? y >= last : y <= last; y -= dy) {
    toolkit::YieldFrame();
    BitBlt(SaverDC, x, y - dy, TileWidth, TileHeight, SaverDC, x, y, RasterOp::kSrcCopy);
    YieldEvents();
    if (dy < 0) {
      BitBlt(SaverDC, x, y, TileWidth, -dy, nullptr, 0, 0, RasterOp::kBlackness);
    } else {
      BitBlt(SaverDC, x, y - dy + TileHeight, TileWidth, dy, nullptr, 0, 0, RasterOp::kBlackness);
    }
  }
}
