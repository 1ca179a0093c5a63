// The built-in pictures as the native backends draw them (X11, Wayland):
// PNG files that the build makes from the committed pictures and links into
// the program, read with libpng; the square drawing, made large, is scaled
// down to its box with pixman's box filter, so that it is sharp at any size.
#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/form_state.h"
#include "toolkit/toolkit.h"

namespace toolkit {

// The square drawing's own size, as a box that fits it takes (474 pixels at
// 96 dpi).
inline constexpr int kPuzzleNaturalSize = 474;

struct BuiltInBitmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0xFFRRGGBB, rows from the top
};

// The picture's file, at its own size; empty (and a line on standard error
// says so) when it cannot be read. For kPuzzle that is the large drawing.
BuiltInBitmap ReadBuiltInPicture(Picture picture);

// Draws the source scaled to target width x height into the pixels (width
// x height of them, rows of width), the part drawWidth x drawHeight from the
// top-left; each pixel the mean of the source pixels it covers.
void DrawScaled(const BuiltInBitmap& source, std::uint32_t* pixels, int width, int height,
                int targetWidth, int targetHeight, int drawWidth, int drawHeight);

// A picture box of the native backends, drawn on the backend's surface: a
// bitmap kept at its own size, or the square drawing, read for each drawing
// and let go at once (the large source lives only while it is scaled).
class BuiltInPictureBox : public PictureBoxState {
 protected:
  explicit BuiltInPictureBox(const PictureSource& source);
  // The box takes its picture's natural size: once the backend's surface
  // exists.
  void Start();
  void Render() override;

 private:
  Picture picture_;
  BuiltInBitmap bitmap_;
};

}  // namespace toolkit
