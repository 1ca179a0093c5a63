// A picture box of the Wayland backend: the built-in pictures of
// built_in_pictures.h on a surface of the client's.
#pragma once

#include "toolkit/built_in_pictures.h"
#include "toolkit/toolkit.h"

class WaylandPictureBox : public toolkit::BuiltInPictureBox {
 public:
  explicit WaylandPictureBox(const toolkit::PictureSource& source) : BuiltInPictureBox(source) {
    Start();
  }

 private:
  toolkit::Surface& Canvas() override { return surface_; }

  toolkit::Surface surface_;
};
