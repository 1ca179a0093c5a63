/*
 * Keeps a picture box's pixels in one surface, which Handle gives out to be drawn on or from. A
 * bitmap is read once, at construction, and copied unscaled from the top left corner; the puzzle
 * is read and scaled anew at each rendering, the first put off until Handle or Refresh. Resizing
 * changes the size fields at once, but leaves the surface alone while a drawing is pending, so the
 * surface's size may lag until Render matches the two.
 */
#include "toolkit/wayland/wayland_picture_box.h"

#include <algorithm>
#include <cmath>

#include "toolkit/built_in_pictures.h"

WaylandPictureBox::WaylandPictureBox(const toolkit::PictureSource& source)
    : backColor_(source.backColor), picture_(source.picture) {
  if (picture_ == toolkit::Picture::kPuzzle) {
    drawingPending_ = true;
  } else if (picture_ != toolkit::Picture::kNone) {
    toolkit::BuiltInBitmap read = toolkit::ReadBuiltInPicture(picture_);
    bitmapWidth_ = read.width;
    bitmapHeight_ = read.height;
    bitmap_ = std::move(read.pixels);
  }
  // Needs the bitmap's size read above; with no picture the box starts at 0 by 0.
  NaturalSize(width_, height_);
  if (!drawingPending_) {
    surface_.Reset(width_, height_, backColor_);
    Refresh();
  }
}

WaylandPictureBox::~WaylandPictureBox() = default;

void WaylandPictureBox::NaturalSize(int& width, int& height) const {
  width = bitmapWidth_;
  height = bitmapHeight_;
  if (picture_ == toolkit::Picture::kPuzzle) width = height = toolkit::kPuzzleNaturalSize;
}

void WaylandPictureBox::Resize(double width, double height) {
  const int newWidth = std::max(0, static_cast<int>(std::lround(width)));
  const int newHeight = std::max(0, static_cast<int>(std::lround(height)));
  if (newWidth == width_ && newHeight == height_) return;
  width_ = newWidth;
  height_ = newHeight;
  // The pending Render will find the surface's size differing from the box's and reset it then.
  if (drawingPending_) return;
  toolkit::ResizeKeeping(surface_, newWidth, newHeight, backColor_);
}

void WaylandPictureBox::SetAutoSize(bool on) {
  if (!on) return;
  int width = 0, height = 0;
  NaturalSize(width, height);
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  if (drawingPending_) return;
  surface_.Reset(width, height, backColor_);
  Refresh();
}

void WaylandPictureBox::Refresh() {
  drawingPending_ = false;
  Render(false);
}

toolkit::Hdc WaylandPictureBox::Handle() {
  if (drawingPending_) {
    drawingPending_ = false;
    // A first use without Refresh takes the puzzle at its natural size, cut to the box, where
    // Refresh scales it to the box.
    Render(true);
  }
  return &surface_;
}

void WaylandPictureBox::Render(bool natural) {
  if (surface_.Width() != width_ || surface_.Height() != height_) {
    surface_.Reset(width_, height_, backColor_);
  } else {
    surface_.Fill(backColor_);
  }
  if (width_ == 0 || height_ == 0) return;
  if (!bitmap_.empty()) {
    // A bitmap 32 wide gives 20 pixels a row to a box 20 wide; in a box 50 wide the last 30 keep
    // the back colour.
    const int width = std::min(width_, bitmapWidth_);
    for (int y = 0; y < std::min(height_, bitmapHeight_); ++y) {
      std::copy_n(bitmap_.data() + static_cast<std::size_t>(y) * bitmapWidth_, width,
                  surface_.Row(y));
    }
  } else if (picture_ == toolkit::Picture::kPuzzle) {
    // Read for each drawing and let go at once: the large source lives only
    // while it is scaled. At the natural size, cut to it, as a box of that
    // size cut it.
    int w = width_, h = height_;
    if (natural) NaturalSize(w, h);
    toolkit::DrawScaled(toolkit::ReadBuiltInPicture(picture_), surface_.Bits(), width_, height_,
                        w, h, w, h);
  }
  surface_.Changed(0, 0, width_, height_);
}
