#include "toolkit/x11/x11_picture_box.h"

#include <pixman.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "toolkit/x11/x11_backend.h"

extern "C" {
extern const unsigned char tez_png_marquee1[], tez_png_marquee1_end[];
extern const unsigned char tez_png_marquee2[], tez_png_marquee2_end[];
extern const unsigned char tez_png_seal[], tez_png_seal_end[];
extern const unsigned char tez_png_puzzle[], tez_png_puzzle_end[];
}

namespace x11 {

namespace {

// The square drawing's own size, as a box that fits it takes.
constexpr int kPuzzleSize = 474;

struct Encoded {
  const unsigned char* begin = nullptr;
  const unsigned char* end = nullptr;
  const char* name = "";
};

Encoded EncodedPicture(toolkit::Picture picture) {
  switch (picture) {
    case toolkit::Picture::kMarquee1:
      return {tez_png_marquee1, tez_png_marquee1_end, "marquee1"};
    case toolkit::Picture::kMarquee2:
      return {tez_png_marquee2, tez_png_marquee2_end, "marquee2"};
    case toolkit::Picture::kSeal:
      return {tez_png_seal, tez_png_seal_end, "seal"};
    case toolkit::Picture::kPuzzle:
      return {tez_png_puzzle, tez_png_puzzle_end, "puzzle"};
    case toolkit::Picture::kNone:
      break;
  }
  return {};
}

// The picture as 0xFFRRGGBB pixels; empty when it cannot be read.
bool Decode(const Encoded& encoded, int& width, int& height, std::vector<std::uint32_t>& pixels) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, encoded.begin,
                                       static_cast<std::size_t>(encoded.end - encoded.begin)) ==
      0) {
    std::fprintf(stderr, "tezsaver: no se puede leer la imagen %s: %s\n", encoded.name,
                 image.message);
    return false;
  }
  // Blue, green, red, alpha in memory: 0xAARRGGBB in a word of this order.
  image.format = PNG_FORMAT_BGRA;
  pixels.assign(static_cast<std::size_t>(image.width) * image.height, 0);
  if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
    std::fprintf(stderr, "tezsaver: no se puede leer la imagen %s: %s\n", encoded.name,
                 image.message);
    png_image_free(&image);
    pixels.clear();
    return false;
  }
  for (std::uint32_t& p : pixels) p |= 0xFF000000u;
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return true;
}

std::vector<X11PictureBox*>& Boxes() {
  static std::vector<X11PictureBox*> boxes;
  return boxes;
}

}  // namespace

class X11PictureBox::DrawingSurface : public ServerSurface {};

X11PictureBox::X11PictureBox(const toolkit::PictureSource& source)
    : picture_(source.picture),
      backColor_(source.backColor),
      surface_(std::make_unique<DrawingSurface>()) {
  surface_->onChange = [this](Rect) { clean_ = false; };
  Boxes().push_back(this);
  if (picture_ == toolkit::Picture::kPuzzle) {
    naturalWidth_ = kPuzzleSize;
    naturalHeight_ = kPuzzleSize;
    drawingPending_ = true;
  } else if (picture_ != toolkit::Picture::kNone) {
    Decode(EncodedPicture(picture_), bitmap_.width, bitmap_.height, bitmap_.pixels);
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

X11PictureBox::~X11PictureBox() { std::erase(Boxes(), this); }

void X11PictureBox::ReleaseIdle() {
  // Every picture is on the server: the client keeps none.
  for (X11PictureBox* box : Boxes()) {
    if (!box->drawingPending_) box->surface_->DropClient();
  }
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
  // Decoded for each drawing and let go at once: the large source lives only
  // while it is scaled.
  int sourceWidth = 0;
  int sourceHeight = 0;
  std::vector<std::uint32_t> source;
  if (!Decode(EncodedPicture(picture_), sourceWidth, sourceHeight, source)) {
    surface_->Changed(0, 0, width, height);
    return;
  }
  // Drawn at the natural size, cut to it, as a box of that size cut it.
  const int drawWidth = natural_ ? std::min(width, naturalWidth_) : width;
  const int drawHeight = natural_ ? std::min(height, naturalHeight_) : height;
  const int targetWidth = natural_ ? naturalWidth_ : width;
  const int targetHeight = natural_ ? naturalHeight_ : height;
  pixman_image_t* from = pixman_image_create_bits(PIXMAN_x8r8g8b8, sourceWidth, sourceHeight,
                                                  source.data(), sourceWidth * 4);
  pixman_image_t* to =
      pixman_image_create_bits(PIXMAN_x8r8g8b8, width, height, bits, width * 4);
  const double scaleX = static_cast<double>(sourceWidth) / targetWidth;
  const double scaleY = static_cast<double>(sourceHeight) / targetHeight;
  pixman_transform_t transform;
  pixman_transform_init_scale(&transform, pixman_double_to_fixed(scaleX),
                              pixman_double_to_fixed(scaleY));
  pixman_image_set_transform(from, &transform);
  // Each target pixel the mean of the source pixels it covers (box over
  // box), as a good downscale is: sharp edges without aliasing.
  int parameterCount = 0;
  pixman_fixed_t* parameters = pixman_filter_create_separable_convolution(
      &parameterCount, pixman_double_to_fixed(std::max(scaleX, 1.0)),
      pixman_double_to_fixed(std::max(scaleY, 1.0)), PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX,
      PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 4, 4);
  pixman_image_set_filter(from, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, parameters, parameterCount);
  pixman_image_set_repeat(from, PIXMAN_REPEAT_PAD);
  pixman_image_composite32(PIXMAN_OP_SRC, from, nullptr, to, 0, 0, 0, 0, 0, 0, drawWidth,
                           drawHeight);
  std::free(parameters);
  pixman_image_unref(from);
  pixman_image_unref(to);
  for (int y = 0; y < drawHeight; ++y) {
    std::uint32_t* row = bits + static_cast<std::size_t>(y) * width;
    for (int x = 0; x < drawWidth; ++x) row[x] |= 0xFF000000u;
  }
  surface_->Changed(0, 0, width, height);
}

toolkit::Hdc X11PictureBox::Handle() {
  if (drawingPending_) DrawNaturalSize();
  return surface_.get();
}

}  // namespace x11
