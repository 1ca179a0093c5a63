// The sliding puzzle: one call of PuzzleTick per timer tick.
#pragma once

#include <cstdint>

namespace toolkit {
class Form;
class PictureBox;
}

// One step of the puzzle on the saver form, with the picture surface picSig
// and the scratch surface picTmp; cycles is the number of shuffle-and-restore
// cycles of a run (raised to 1 when below). Returns -1 when the run has
// finished, 0 otherwise.
std::int16_t PuzzleTick(toolkit::Form& form, toolkit::PictureBox& picSig,
                        toolkit::PictureBox& picTmp, std::int16_t& cycles);
