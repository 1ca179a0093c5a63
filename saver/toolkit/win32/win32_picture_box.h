// A hidden picture box with persistent drawing on Win32: a surface that holds
// one of the built-in pictures of the program's resources, a bitmap or the
// puzzle's vector drawing (an enhanced metafile that GDI plays at the box's
// size).
#pragma once

#include "toolkit/form_state.h"
#include "toolkit/toolkit.h"
#include "toolkit/win32/win32_gdi.h"

namespace win32 {

class Win32PictureBox : public toolkit::PictureBoxState {
 public:
  explicit Win32PictureBox(const toolkit::PictureSource& source);
  ~Win32PictureBox() override;

 private:
  toolkit::Surface& Canvas() override { return surface_; }
  // The background, then the picture, into the surface at its size.
  void Render() override;
  // The metafile played at a multiple of the size and reduced, so that its
  // edges come out smooth.
  void RenderDrawing();

  Bitmap bitmap_;
  HENHMETAFILE drawing_ = nullptr;
  toolkit::Surface surface_;
};

// The puzzle picture of the program's resources, or null when missing; the
// caller deletes it (DeleteEnhMetaFile).
HENHMETAFILE LoadPuzzleDrawing();
// The natural size of a metafile's picture frame, in pixels of the screen.
SIZE DrawingSize(HENHMETAFILE drawing);

}  // namespace win32
