// A picture box of the Wayland backend: the built-in pictures decoded from
// the bytes built into the program (wayland_picture_bytes.cpp), the bitmaps
// by gdk-pixbuf at their own size, the vector drawing rendered by librsvg at
// the box's size. The same rules as the Qt backend's boxes.
#pragma once

#include <memory>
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
  struct Drawing;
  void NaturalSize(int& width, int& height) const;
  void Render(bool natural);

  toolkit::Color backColor_;
  toolkit::Surface surface_;
  // A bitmap's pixels, 0xFFRRGGBB, at its own size.
  std::vector<std::uint32_t> bitmap_;
  int bitmapWidth_ = 0;
  int bitmapHeight_ = 0;
  std::unique_ptr<Drawing> drawing_;
  int width_ = 0;
  int height_ = 0;
  // A drawing is rendered only once its box is used or refreshed, so that
  // a box resized before its first use renders once, at its size.
  bool drawingPending_ = false;
};
