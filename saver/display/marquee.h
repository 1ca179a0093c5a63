// The marquee: a picture crossing the black screen, one pixel per tick.
#pragma once

#include <cstdint>

namespace toolkit {
class Form;
class PictureBox;
}

// One step of the crossing of picture over the saver form. Returns -1 when
// the crossing has finished, 0 otherwise.
std::int16_t MarqueeTick(toolkit::Form& form, toolkit::PictureBox& picture);
