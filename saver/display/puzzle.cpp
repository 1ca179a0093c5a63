// The sliding puzzle, as a state and a step: every tick does one thing (set
// up, cut the hole, one shuffle move, one restore move) and yields at fixed
// points, so input is seen even in the middle of a slide. Nothing here waits.
#include "display/puzzle.h"

#include <cmath>

#include "display/credits.h"
#include "display/flags.h"
#include "settings.h"

using toolkit::BitBlt;
using toolkit::RasterOp;
using toolkit::RoundHalfEven;
using toolkit::YieldEvents;

namespace {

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

bool IsLegalShuffle(const PuzzleStateRecord& p, std::int16_t d) {
  switch (d) {
    case kHoleLeft:
      return p.HoleColumn > 0 && p.LastDirection != kHoleRight;
    case kHoleRight:
      return p.HoleColumn < p.Columns - 1 && p.LastDirection != kHoleLeft;
    case kHoleDown:
      return p.HoleRow < p.Rows - 1 && p.LastDirection != kHoleUp;
    default:
      return p.HoleRow > 0 && p.LastDirection != kHoleDown;
  }
}

void Slide(PuzzleStateRecord& p, std::int16_t d) {
  std::int32_t step = 0;
  switch (d) {
    case kHoleLeft:
      step = -p.StepX;
      SlideTileHorizontal(p, step);
      break;
    case kHoleRight:
      step = p.StepX;
      SlideTileHorizontal(p, step);
      break;
    case kHoleDown:
      step = p.StepY;
      SlideTileVertical(p, step);
      break;
    default:
      step = -p.StepY;
      SlideTileVertical(p, step);
      break;
  }
}

// The moves of a cycle in this run: History holds one more element.
int Moves(const PuzzleStateRecord& p) { return static_cast<int>(p.History.size()) - 1; }

std::int16_t SetUpTick(PuzzleStateRecord& p, toolkit::Form& form, toolkit::PictureBox& picSig,
                       std::int16_t& cycles) {
  p.Started = kTrue;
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
  p.Columns = SaverSettings.Columns;
  p.Rows = SaverSettings.Rows;
  p.StepX = SaverSettings.StepX;
  p.StepY = SaverSettings.StepY;
  FitPuzzleGrid(p, w, h);
  picSig.Resize(h, h);
  picSig.Refresh();
  YieldEvents();

  const int pictureWidth = static_cast<int>(RoundHalfEven(picSig.Width()));
  const int pictureHeight = static_cast<int>(RoundHalfEven(picSig.Height()));
  const int x = static_cast<int>(RoundHalfEven((form.ScaleWidth() - picSig.Width()) / 2));
  BitBlt(form.Handle(), x, 0, pictureWidth, pictureHeight, picSig.Handle(), 0, 0,
         RasterOp::kSrcCopy);
  form.Show();
  p.SaverDC = form.Handle();
  // Each line lies on the left or top edge of its cells, so a sliding tile
  // carries its own pieces of the grid along.
  for (int i = 0; i < p.Columns; ++i) {
    form.Line(i * p.TileWidth, 0, i * p.TileWidth, h, toolkit::kBlack);
  }
  for (int i = 0; i < p.Rows; ++i) {
    form.Line(0, i * p.TileHeight, form.ScaleWidth(), i * p.TileHeight, toolkit::kBlack);
  }
  YieldEvents();

  p.History.assign(static_cast<std::size_t>(SaverSettings.Moves) + 1, 0);
  p.Phase = static_cast<std::int16_t>(cycles * 2);
  p.MoveIndex = 1;
  p.NeedHole = kTrue;
  YieldEvents();
  return kFalse;
}

std::int16_t HoleTick(PuzzleStateRecord& p, toolkit::PictureBox& picTmp) {
  p.NeedHole = kFalse;
  p.HoleColumn = RandomPick(p.Columns);
  p.HoleRow = RandomPick(p.Rows);
  picTmp.Resize(p.TileWidth + 1, p.TileHeight + 1);
  BitBlt(picTmp.Handle(), 0, 0, p.TileWidth, p.TileHeight, p.SaverDC, p.HoleColumn * p.TileWidth,
         p.HoleRow * p.TileHeight, RasterOp::kSrcCopy);
  YieldEvents();
  BitBlt(p.SaverDC, p.HoleColumn * p.TileWidth, p.HoleRow * p.TileHeight, p.TileWidth,
         p.TileHeight, nullptr, 0, 0, RasterOp::kBlackness);
  YieldEvents();
  return kFalse;
}

std::int16_t ShuffleTick(PuzzleStateRecord& p) {
  for (;;) {
    const std::int16_t d = RandomPick(4);
    const bool legal = IsLegalShuffle(p, d);
    if (legal) {
      Slide(p, d);
      p.LastDirection = d;
      p.History[p.MoveIndex] = Opposite(d);
    }
    // After a slide it ends the frame of its last step.
    toolkit::YieldFrame();
    if (legal) break;
  }
  if (p.MoveIndex == Moves(p)) {
    --p.Phase;
  } else {
    ++p.MoveIndex;
  }
  YieldEvents();
  return kFalse;
}

std::int16_t RestoreTick(PuzzleStateRecord& p, toolkit::PictureBox& picTmp) {
  Slide(p, p.History[p.MoveIndex]);
  toolkit::YieldFrame();
  if (p.MoveIndex != 1) {
    --p.MoveIndex;
    return kFalse;
  }
  // The hole is back where it was cut: the saved tile makes the picture whole.
  BitBlt(p.SaverDC, p.HoleColumn * p.TileWidth, p.HoleRow * p.TileHeight, p.TileWidth,
         p.TileHeight, picTmp.Handle(), 0, 0, RasterOp::kSrcCopy);
  YieldEvents();
  if (p.Phase == 1) {
    p.Started = kFalse;
    return kTrue;
  }
  --p.Phase;
  p.NeedHole = kTrue;
  return kFalse;
}

}  // namespace

std::int16_t PuzzleTick(PuzzleStateRecord& puzzle, toolkit::Form& form,
                        toolkit::PictureBox& picSig, toolkit::PictureBox& picTmp,
                        std::int16_t& cycles) {
  YieldEvents();
  if (!puzzle.Started) return SetUpTick(puzzle, form, picSig, cycles);
  if (puzzle.NeedHole) return HoleTick(puzzle, picTmp);
  if (puzzle.Phase % 2 == 0) return ShuffleTick(puzzle);
  return RestoreTick(puzzle, picTmp);
}

void FitPuzzleGrid(PuzzleStateRecord& p, std::int32_t width, std::int32_t height) {
  while (width % p.Columns != 0) --p.Columns;
  if (p.Columns == 1) {
    p.Columns = 2;
    while (width % p.Columns != 0) ++p.Columns;
  }
  while (height % p.Rows != 0) --p.Rows;
  if (p.Rows == 1) {
    p.Rows = 2;
    while (height % p.Rows != 0) ++p.Rows;
  }
  p.TileWidth = static_cast<std::int16_t>(width / p.Columns);
  p.TileHeight = static_cast<std::int16_t>(height / p.Rows);
  while (p.TileWidth % p.StepX != 0) --p.StepX;
  while (p.TileHeight % p.StepY != 0) --p.StepY;
}

// The tile is redrawn whole at each step and the strip it uncovers is made
// black, so the slide touches nothing else and needs no off-screen copy. The
// yield before a step's copy ends the frame of the step before (and the
// tick's yield after the slide that of its last step): there the screen holds
// whole steps, and on a display each is shown and taken before the next is
// drawn, so every step is seen.
void SlideTileHorizontal(PuzzleStateRecord& p, std::int32_t& dx) {
  const int y = p.HoleRow * p.TileHeight;
  const int last = p.HoleColumn * p.TileWidth + dx;
  p.HoleColumn = static_cast<std::int16_t>(p.HoleColumn + (dx < 0 ? -1 : 1));
  const int first = p.HoleColumn * p.TileWidth;
  YieldEvents();
  for (int x = first; dx > 0 ? x >= last : x <= last; x -= dx) {
    toolkit::YieldFrame();
    BitBlt(p.SaverDC, x - dx, y, p.TileWidth, p.TileHeight, p.SaverDC, x, y, RasterOp::kSrcCopy);
    YieldEvents();
    if (dx < 0) {
      BitBlt(p.SaverDC, x, y, -dx, p.TileHeight, nullptr, 0, 0, RasterOp::kBlackness);
    } else {
      BitBlt(p.SaverDC, x - dx + p.TileWidth, y, dx, p.TileHeight, nullptr, 0, 0,
             RasterOp::kBlackness);
    }
  }
}

void SlideTileVertical(PuzzleStateRecord& p, std::int32_t& dy) {
  const int x = p.HoleColumn * p.TileWidth;
  const int last = p.HoleRow * p.TileHeight + dy;
  p.HoleRow = static_cast<std::int16_t>(p.HoleRow + (dy < 0 ? -1 : 1));
  const int first = p.HoleRow * p.TileHeight;
  YieldEvents();
  for (int y = first; dy > 0 ? y >= last : y <= last; y -= dy) {
    toolkit::YieldFrame();
    BitBlt(p.SaverDC, x, y - dy, p.TileWidth, p.TileHeight, p.SaverDC, x, y, RasterOp::kSrcCopy);
    YieldEvents();
    if (dy < 0) {
      BitBlt(p.SaverDC, x, y, p.TileWidth, -dy, nullptr, 0, 0, RasterOp::kBlackness);
    } else {
      BitBlt(p.SaverDC, x, y - dy + p.TileHeight, p.TileWidth, dy, nullptr, 0, 0,
             RasterOp::kBlackness);
    }
  }
}
