#include "toolkit/x11/x11_picture_box.h"

#include <algorithm>
#include <cmath>

#include "toolkit/built_in_pictures.h"
#include "toolkit/x11/x11_backend.h"

namespace x11 {

class X11PictureBox::DrawingSurface : public ServerSurface {
 public:
  using ServerSurface::ServerSurface;
};

X11PictureBox::X11PictureBox(X11Platform& platform, const toolkit::PictureSource& source)
    : platform_(platform),
      picture_(source.picture),
      backColor_(source.backColor),
      surface_(std::make_unique<DrawingSurface>(platform.Link())) {
  surface_->onChange = [this](Rect) { clean_ = false; };
  platform_.Add(this);
  if (picture_ == toolkit::Picture::kPuzzle) {
    naturalWidth_ = toolkit::kPuzzleNaturalSize;
    naturalHeight_ = toolkit::kPuzzleNaturalSize;
    drawingPending_ = true;
  } else if (picture_ != toolkit::Picture::kNone) {
    const toolkit::BuiltInBitmap read = toolkit::ReadBuiltInPicture(picture_);
    bitmap_.width = read.width;
    bitmap_.height = read.height;
    bitmap_.pixels = read.pixels;
    naturalWidth_ = bitmap_.width;
    naturalHeight_ = bitmap_.height;
  }
  width_ = naturalWidth_;
  height_ = naturalHeight_;
  if (!drawingPending_) {
    surface_->Reset(width_, height_, backColor_);
    Refresh();
  }
}

X11PictureBox::~X11PictureBox() { platform_.Remove(this); }

void X11PictureBox::ReleaseIdle() {
  if (!drawingPending_) surface_->DropClient();
}

void X11PictureBox::Resize(double width, double height) {
  const int newWidth = std::max(0, static_cast<int>(std::lround(width)));
  const int newHeight = std::max(0, static_cast<int>(std::lround(height)));
  if (newWidth == width_ && newHeight == height_) return;
  width_ = newWidth;
  height_ = newHeight;
  if (drawingPending_) return;
  // The persistent image keeps what it held, from the top-left; new area
  // takes the background colour.
  toolkit::ResizeKeeping(*surface_, newWidth, newHeight, backColor_);
}

void X11PictureBox::SetAutoSize(bool on) {
  autoSize_ = on;
  if (!on) return;
  if (naturalWidth_ != width_ || naturalHeight_ != height_) {
    width_ = naturalWidth_;
    height_ = naturalHeight_;
    if (drawingPending_) return;
    surface_->Reset(width_, height_, backColor_);
    Refresh();
  }
}

void X11PictureBox::Refresh() {
  drawingPending_ = false;
  if (surface_->Width() != width_ || surface_->Height() != height_) {
    surface_->Reset(width_, height_, backColor_);
  }
  natural_ = false;
  Render();
  clean_ = true;
}

void X11PictureBox::DrawNaturalSize() {
  drawingPending_ = false;
  surface_->Reset(width_, height_, backColor_);
  natural_ = true;
  Render();
  clean_ = true;
}

void X11PictureBox::Render() {
  const int width = surface_->Width();
  const int height = surface_->Height();
  if (width == 0 || height == 0) return;
  std::uint32_t* bits = surface_->Bits();
  std::fill(bits, bits + static_cast<std::size_t>(width) * height, toolkit::PixelOf(backColor_));
  if (!bitmap_.pixels.empty()) {
    const int w = std::min(width, bitmap_.width);
    for (int y = 0; y < std::min(height, bitmap_.height); ++y) {
      std::copy_n(bitmap_.pixels.data() + static_cast<std::size_t>(y) * bitmap_.width, w,
                  bits + static_cast<std::size_t>(y) * width);
    }
    surface_->Changed(0, 0, width, height);
    return;
  }
  if (picture_ != toolkit::Picture::kPuzzle) {
    surface_->Changed(0, 0, width, height);
    return;
  }
  // Read for each drawing and let go at once: the large source lives only
  // while it is scaled. Drawn at the natural size, cut to it, as a box of
  // that size cut it.
  const toolkit::BuiltInBitmap source = toolkit::ReadBuiltInPicture(picture_);
  toolkit::DrawScaled(source, bits, width, height, natural_ ? naturalWidth_ : width,
                      natural_ ? naturalHeight_ : height, natural_ ? naturalWidth_ : width,
                      natural_ ? naturalHeight_ : height);
  surface_->Changed(0, 0, width, height);
}

toolkit::Hdc X11PictureBox::Handle() {
  if (drawingPending_) DrawNaturalSize();
  return surface_.get();
}

}  // namespace x11
