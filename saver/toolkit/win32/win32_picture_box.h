// A hidden picture box with persistent drawing on Win32: a surface that holds
// one of the built-in pictures of the program's resources, a bitmap or the
// puzzle's vector drawing (an enhanced metafile that GDI plays at the box's
// size).
#pragma once

#include "toolkit/toolkit.h"
#include "toolkit/win32/win32_gdi.h"

namespace win32 {

class Win32PictureBox : public toolkit::PictureBox {
 public:
  explicit Win32PictureBox(const toolkit::PictureSource& source);
  ~Win32PictureBox() override;

  double Width() const override;
  double Height() const override;
  void Resize(double width, double height) override;
  void SetAutoSize(bool on) override;
  void Refresh() override;
  toolkit::Hdc Handle() override;

 private:
  // The background, then the picture, into the surface at its size.
  void Render();
  // The metafile played at a multiple of the size and reduced, so that its
  // edges come out smooth.
  void RenderDrawing();

  toolkit::Color backColor_;
  Bitmap bitmap_;
  HENHMETAFILE drawing_ = nullptr;
  int naturalWidth_ = 0;
  int naturalHeight_ = 0;
  toolkit::Surface surface_;
};

// The puzzle picture of the program's resources, or null when missing; the
// caller deletes it (DeleteEnhMetaFile).
HENHMETAFILE LoadPuzzleDrawing();
// The natural size of a metafile's picture frame, in pixels of the screen.
SIZE DrawingSize(HENHMETAFILE drawing);

}  // namespace win32
