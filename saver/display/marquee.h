// The marquee: a picture crossing the black screen, one pixel per tick. Its
// state is one record, which the saver window owns, and its step MarqueeTick.
#pragma once

#include <cstdint>

#include "toolkit/toolkit.h"

// Shared by both pictures: each crossing reads its picture anew. All zero
// before the first tick.
struct MarqueeStateRecord {
  std::int32_t PictureWidth = 0;   // of the picture surface, read at set-up
  std::int32_t PictureHeight = 0;
  std::int16_t Running = 0;        // -1 from the set-up tick to the end of the crossing
  std::int32_t X = 0;              // left edge of the picture on the form
  std::int32_t Y = 0;              // top edge, fixed for the crossing
  toolkit::Hdc PictureDC = nullptr;
  toolkit::Hdc FormDC = nullptr;
};

// One step of the crossing of picture over the saver form. Returns -1 when
// the crossing has finished, 0 otherwise.
std::int16_t MarqueeTick(MarqueeStateRecord& marquee, toolkit::Form& form,
                         toolkit::PictureBox& picture);
