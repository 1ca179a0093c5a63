// A picture box of the Wayland backend: the built-in pictures of
// built_in_pictures.h on a surface of the client's. The square drawing's
// pixels (4.6 MB at full HD, which the puzzle copies once a run) go while
// the event loop sleeps as long as they are the drawing as drawn, and are
// drawn again when something asks for them.
#pragma once

#include "toolkit/built_in_pictures.h"
#include "toolkit/toolkit.h"

class WaylandPlatform;

class WaylandPictureBox : public toolkit::BuiltInPictureBox {
 public:
  WaylandPictureBox(WaylandPlatform& platform, const toolkit::PictureSource& source);
  ~WaylandPictureBox() override;

  void ReleaseIdle();

 private:
  class PictureSurface : public toolkit::Surface {
   public:
    explicit PictureSurface(WaylandPictureBox& box) : box_(box) {}
    void Changed(int, int, int, int) override {
      if (!box_.restoring_) box_.clean_ = false;
    }
    void Restore() override;
    void GiveBack() { Release(); }

   private:
    WaylandPictureBox& box_;
  };

  toolkit::Surface& Canvas() override { return surface_; }
  void Render() override;

  WaylandPlatform& platform_;
  PictureSurface surface_{*this};
  // The pixels are the picture as Render draws it at their size.
  bool clean_ = false;
  bool restoring_ = false;
};
