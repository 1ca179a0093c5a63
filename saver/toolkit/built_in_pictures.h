// The built-in pictures as the native backends draw them (X11, Wayland):
// PNG files that the build makes from the committed pictures and links into
// the program, read with libpng; the square drawing, made large, is scaled
// down to its box with pixman's box filter, so that it is sharp at any size.
// A picture is drawn in bands from the top, its file read row by row as the
// bands need it: neither the large source nor the box's pixels are ever held
// whole, so a backend can send each band to its display as it comes.
#pragma once

#include <cstdint>
#include <span>

#include "toolkit/form_state.h"
#include "toolkit/toolkit.h"

namespace toolkit {

// The square drawing's own size, as a box that fits it takes (474 pixels at
// 96 dpi).
inline constexpr int kPuzzleNaturalSize = 474;

// The picture's file as it is linked in (empty for kNone).
std::span<const unsigned char> BuiltInPictureFile(Picture picture);

// The size that fits the picture: a bitmap's own, kPuzzleNaturalSize square
// for the drawing; 0 x 0 for none, and for a file that cannot be read (a
// line on standard error says so).
struct PictureSize {
  int width = 0;
  int height = 0;
};
PictureSize NaturalSize(Picture picture);

// Where a picture drawn in bands goes: rows of the box from the top, each
// band drawn into the room the target gives, then handed back to it.
class BandTarget {
 public:
  virtual ~BandTarget() = default;
  // Room for the box's rows [top, top + rows), rows of `width` pixels
  // without padding, 0xFFRRGGBB. The target may lower rows (to one at
  // least) to what it has room for.
  virtual std::uint32_t* Room(int top, int width, int& rows) = 0;
  // Those rows are drawn.
  virtual void Take(int top, int width, int rows) = 0;
};

// Draws a picture box of width x height: the background colour, and on it
// from the top-left the picture, a bitmap at its own size or the drawing
// scaled to drawingWidth x drawingHeight, each pixel the mean of the source
// pixels it covers. The bands are a few hundred kilobytes at most, and so is
// what the file's reading holds. A file that cannot be read is said on
// standard error; the box then holds the background.
void DrawPicture(Picture picture, Color back, int width, int height, int drawingWidth,
                 int drawingHeight, BandTarget& target);

// The same into a surface of the box's size, and the surface told.
void DrawPicture(Picture picture, Color back, int drawingWidth, int drawingHeight,
                 Surface& surface);

// A picture box of the native backends, drawn on the backend's surface: its
// picture drawn afresh from the file at each drawing, in bands, so that the
// file is never held whole, nor the box's pixels anywhere but where the
// surface keeps them.
class BuiltInPictureBox : public PictureBoxState {
 protected:
  explicit BuiltInPictureBox(const PictureSource& source);
  // The box takes its picture's natural size: once the backend's surface
  // exists.
  void Start();
  // Into the canvas's pixels in the client, at its size.
  void Render() override;
  Picture Source() const { return picture_; }

 private:
  Picture picture_;
  PictureSize natural_;
};

}  // namespace toolkit
