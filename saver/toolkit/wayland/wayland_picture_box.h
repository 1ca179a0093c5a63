// A picture box of the Wayland backend: the built-in pictures of
// built_in_pictures.h, the bitmaps at their own size, the square drawing
// scaled to the box. The same rules as the Qt backend's boxes.
#pragma once

#include <vector>

#include "toolkit/toolkit.h"

class WaylandPictureBox : public toolkit::PictureBox {
 public:
  explicit WaylandPictureBox(const toolkit::PictureSource& source);
  ~WaylandPictureBox() override;

  double Width() const override { return width_; }
  double Height() const override { return height_; }
  void Resize(double width, double height) override;
  void SetAutoSize(bool on) override;
  void Refresh() override;
  toolkit::Hdc Handle() override;

 private:
  void NaturalSize(int& width, int& height) const;
  void Render(bool natural);

  toolkit::Color backColor_;
  toolkit::Surface surface_;
  // A bitmap's pixels, 0xFFRRGGBB, at its own size.
  std::vector<std::uint32_t> bitmap_;
  int bitmapWidth_ = 0;
  int bitmapHeight_ = 0;
  toolkit::Picture picture_;
  int width_ = 0;
  int height_ = 0;
  // A drawing is rendered only once its box is used or refreshed, so that
  // a box resized before its first use renders once, at its size.
  bool drawingPending_ = false;
};
