/*
 * Draws the built-in pictures on a server-side surface and keeps each box listed with the
 * platform, whose presenter calls ReleaseIdle before the loop sleeps.
 */
#include "toolkit/x11/x11_picture_box.h"

#include "toolkit/x11/x11_backend.h"

namespace x11 {

X11PictureBox::X11PictureBox(X11Platform& platform, const toolkit::PictureSource& source)
    : BuiltInPictureBox(source), platform_(platform), surface_(platform.Link()) {
  platform_.Add(this);
  Start();
}

X11PictureBox::~X11PictureBox() { platform_.Remove(this); }

void X11PictureBox::ReleaseIdle() {
  if (!DrawingPending()) surface_.DropClient();
}

}  // namespace x11
