// A picture box of the X11 backend: the built-in pictures of
// built_in_pictures.h on a surface whose pixels live on the server.
#pragma once

#include "toolkit/built_in_pictures.h"
#include "toolkit/toolkit.h"
#include "toolkit/x11/x11_surface.h"

namespace x11 {

class X11Platform;

class X11PictureBox : public toolkit::BuiltInPictureBox {
 public:
  X11PictureBox(X11Platform& platform, const toolkit::PictureSource& source);
  ~X11PictureBox() override;

  // Gives back the client's copy of the box's pixels, which are on the
  // server, unless its drawing waits: while the event loop sleeps.
  void ReleaseIdle();

 private:
  toolkit::Surface& Canvas() override { return surface_; }

  X11Platform& platform_;
  ServerSurface surface_;
};

}  // namespace x11
