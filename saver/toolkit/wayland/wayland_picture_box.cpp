#include "toolkit/wayland/wayland_picture_box.h"

#include "toolkit/wayland/wayland_platform.h"

WaylandPictureBox::WaylandPictureBox(WaylandPlatform& platform,
                                     const toolkit::PictureSource& source)
    : BuiltInPictureBox(source), platform_(platform) {
  platform_.Register(this);
  Start();
}

WaylandPictureBox::~WaylandPictureBox() { platform_.Unregister(this); }

void WaylandPictureBox::Render() {
  // Every pixel is drawn: pixels given back are not drawn first.
  surface_.Fill(BackColor());
  BuiltInPictureBox::Render();
  clean_ = true;
}

void WaylandPictureBox::ReleaseIdle() {
  // The drawing only: a bitmap is small, and the marquee copies its own at
  // every tick.
  if (clean_ && !DrawingPending() && Source() == toolkit::Picture::kPuzzle) surface_.GiveBack();
}

void WaylandPictureBox::PictureSurface::Restore() {
  box_.restoring_ = true;
  toolkit::DrawPicture(box_.Source(), box_.BackColor(), Width(), Height(), *this);
  box_.restoring_ = false;
}
