// The sliding puzzle: its state, which the saver window owns, and its step,
// PuzzleTick, one call per timer tick.
#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/toolkit.h"

// Direction codes of a move: the way the hole goes.
inline constexpr std::int16_t kHoleLeft = 0;
inline constexpr std::int16_t kHoleRight = 1;
inline constexpr std::int16_t kHoleDown = 2;
inline constexpr std::int16_t kHoleUp = 3;

// Everything the puzzle keeps between ticks; all zero before its first.
struct PuzzleStateRecord {
  // History[i] undoes the i-th shuffle move of the cycle, i from 1 to the
  // run's number of moves; element 0 is not used.
  std::vector<std::int16_t> History;
  std::int16_t Started = 0;   // -1 from the set-up tick to the end of the run
  std::int16_t NeedHole = 0;  // -1: the next tick cuts the hole
  std::int16_t Phase = 0;     // cycles * 2 down to 1; even shuffles, odd restores
  std::int16_t MoveIndex = 0;
  std::int16_t LastDirection = 0;  // of the last shuffle move; outlives runs

  toolkit::Hdc SaverDC = nullptr;  // the saver form's surface, taken at set-up
  std::int16_t HoleColumn = 0;
  std::int16_t HoleRow = 0;
  std::int16_t TileWidth = 0;
  std::int16_t TileHeight = 0;

  // The grid of the run: the settings' own, brought down by FitPuzzleGrid to
  // what divides the screen at the set-up. The settings keep what the profile
  // gave, so a run on a screen of another size fits that size afresh.
  std::int16_t Columns = 0;
  std::int16_t Rows = 0;
  std::int16_t StepX = 0;
  std::int16_t StepY = 0;
};

// One step of the puzzle on the saver form, with the picture surface picSig
// and the scratch surface picTmp; cycles is the number of shuffle-and-restore
// cycles of a run (raised to 1 when below). The set-up tick takes the grid
// and the number of moves from SaverSettings, and never changes them.
// Returns -1 when the run has finished, 0 otherwise.
std::int16_t PuzzleTick(PuzzleStateRecord& puzzle, toolkit::Form& form,
                        toolkit::PictureBox& picSig, toolkit::PictureBox& picTmp,
                        std::int16_t& cycles);

// Fits the puzzle's grid to the usable area (at least 2 x 2 pixels): Columns
// and Rows become the largest divisors of width and height not above what
// they were and never 1, StepX and StepY the largest divisors of the tile's
// sides not above theirs; sets TileWidth and TileHeight. A grid that fits
// already stays as it is.
void FitPuzzleGrid(PuzzleStateRecord& puzzle, std::int32_t width, std::int32_t height);

// Slides the tile beside the hole into it, dx (or dy) pixels per step, and
// moves the hole one column (row) the way of the sign. dx is not changed.
void SlideTileHorizontal(PuzzleStateRecord& puzzle, std::int32_t& dx);
void SlideTileVertical(PuzzleStateRecord& puzzle, std::int32_t& dy);
