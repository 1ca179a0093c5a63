// A picture box of the X11 backend: its pixels on the server, drawn in the
// client from a built-in picture (PNG files made at build time and linked in), the
// square picture scaled to its box with a filter that keeps it sharp.
#pragma once

#include <memory>
#include <vector>

#include "toolkit/toolkit.h"

namespace x11 {

class X11Platform;

class X11PictureBox : public toolkit::PictureBox {
 public:
  X11PictureBox(X11Platform& platform, const toolkit::PictureSource& source);
  ~X11PictureBox() override;

  double Width() const override { return width_; }
  double Height() const override { return height_; }
  void Resize(double width, double height) override;
  void SetAutoSize(bool on) override;
  void Refresh() override;
  toolkit::Hdc Handle() override;

  // Gives back the box's pixels when it can draw them again exactly, while
  // the event loop sleeps.
  void ReleaseIdle();

 private:
  class DrawingSurface;
  struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
  };
  void Render();
  void DrawNaturalSize();

  X11Platform& platform_;
  toolkit::Picture picture_;
  toolkit::Color backColor_;
  int width_ = 0;
  int height_ = 0;
  int naturalWidth_ = 0;
  int naturalHeight_ = 0;
  bool autoSize_ = false;
  bool drawingPending_ = false;
  bool natural_ = false;
  bool clean_ = false;
  Image bitmap_;  // a bitmap picture, kept at its size
  std::unique_ptr<DrawingSurface> surface_;
};

}  // namespace x11
