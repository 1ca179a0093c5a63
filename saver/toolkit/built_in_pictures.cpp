/*
 * Decodes the PNG files linked into the program to opaque 32-bit pixels and paints them on a
 * picture box's canvas. The constructor decodes an ordinary picture once and keeps it; the square
 * drawing is decoded again at each Render() and goes through DrawScaled(). An empty pixel vector
 * is the one sign of failure: a picture that cannot be decoded leaves just the background colour.
 */
#include "toolkit/built_in_pictures.h"

#include <pixman.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

// The PNG files, linked in by built_in_pictures.S.
extern "C" {
// Each pair marks the first byte of a file and the byte after its last; the arrays have no known
// size here, so the length comes from subtracting the two.
extern const unsigned char tez_png_marquee1[], tez_png_marquee1_end[];
extern const unsigned char tez_png_marquee2[], tez_png_marquee2_end[];
extern const unsigned char tez_png_seal[], tez_png_seal_end[];
extern const unsigned char tez_png_puzzle[], tez_png_puzzle_end[];
}

namespace toolkit {

namespace {

struct Encoded {
  const unsigned char* begin = nullptr;
  const unsigned char* end = nullptr;
  const char* name = "";
};

// kNone, or a value outside the enumeration, gives a null begin, which ReadBuiltInPicture() takes
// as no picture and returns from without a message.
Encoded EncodedPicture(Picture picture) {
  switch (picture) {
    case Picture::kMarquee1:
      return {tez_png_marquee1, tez_png_marquee1_end, "marquee1"};
    case Picture::kMarquee2:
      return {tez_png_marquee2, tez_png_marquee2_end, "marquee2"};
    case Picture::kSeal:
      return {tez_png_seal, tez_png_seal_end, "seal"};
    case Picture::kPuzzle:
      return {tez_png_puzzle, tez_png_puzzle_end, "puzzle"};
    case Picture::kNone:
      break;
  }
  return {};
}

}  // namespace

BuiltInBitmap ReadBuiltInPicture(Picture picture) {
  BuiltInBitmap bitmap;
  const Encoded encoded = EncodedPicture(picture);
  if (encoded.begin == nullptr) return bitmap;
  // libpng wants the structure zeroed, with the version set, before the first call.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, encoded.begin,
                                       static_cast<std::size_t>(encoded.end - encoded.begin)) ==
      0) {
    std::fprintf(stderr, "tezsaver: no se puede leer la imagen %s: %s\n", encoded.name,
                 image.message);
    return bitmap;
  }
  // Blue, green, red, alpha in memory: 0xAARRGGBB in a word of this order.
  image.format = PNG_FORMAT_BGRA;
  // BGRA takes four bytes a pixel, just one word of the vector. The row stride of 0 passed below
  // means rows packed without gaps, as Render() and DrawScaled() index them.
  bitmap.pixels.assign(static_cast<std::size_t>(image.width) * image.height, 0);
  if (png_image_finish_read(&image, nullptr, bitmap.pixels.data(), 0, nullptr) == 0) {
    std::fprintf(stderr, "tezsaver: no se puede leer la imagen %s: %s\n", encoded.name,
                 image.message);
    png_image_free(&image);
    // A fresh bitmap, not the local one: its pixels are already allocated, and callers test
    // pixels.empty() to learn of a failure.
    return {};
  }
  // Whatever alpha the file has is overwritten, so transparent pixels show their stored colour.
  for (std::uint32_t& p : bitmap.pixels) p |= 0xFF000000u;
  bitmap.width = static_cast<int>(image.width);
  bitmap.height = static_cast<int>(image.height);
  return bitmap;
}

// The scale comes from the target size, while the draw size merely cuts off what is painted: with
// a target of 400 and a drawWidth of 100, the left quarter of the scaled picture appears.
void DrawScaled(const BuiltInBitmap& source, std::uint32_t* pixels, int width, int height,
                int targetWidth, int targetHeight, int drawWidth, int drawHeight) {
  if (source.pixels.empty() || targetWidth <= 0 || targetHeight <= 0) return;
  // The part drawn must stay inside the buffer, since the alpha loop at the end writes to it
  // without further checks.
  drawWidth = std::min(drawWidth, width);
  drawHeight = std::min(drawHeight, height);
  // pixman reads the source only; it takes no const pointer.
  auto* sourceBits = const_cast<std::uint32_t*>(source.pixels.data());
  pixman_image_t* from = pixman_image_create_bits(PIXMAN_x8r8g8b8, source.width, source.height,
                                                  sourceBits, source.width * 4);
  pixman_image_t* to = pixman_image_create_bits(PIXMAN_x8r8g8b8, width, height, pixels, width * 4);
  // pixman's transform leads from target to source, hence source over target: 1000 pixels drawn
  // 500 wide give 2.0, two source pixels a step.
  const double scaleX = static_cast<double>(source.width) / targetWidth;
  const double scaleY = static_cast<double>(source.height) / targetHeight;
  pixman_transform_t transform;
  pixman_transform_init_scale(&transform, pixman_double_to_fixed(scaleX),
                              pixman_double_to_fixed(scaleY));
  pixman_image_set_transform(from, &transform);
  // Each target pixel the mean of the source pixels it covers (box over
  // box), as a good downscale is: sharp edges without aliasing.
  int parameterCount = 0;
  // The box is as wide as the step between target pixels, but at least one source pixel, so
  // enlarging does not shrink it below that. The last two arguments are bits: 16 subpixel
  // positions each way.
  pixman_fixed_t* parameters = pixman_filter_create_separable_convolution(
      &parameterCount, pixman_double_to_fixed(std::max(scaleX, 1.0)),
      pixman_double_to_fixed(std::max(scaleY, 1.0)), PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX,
      PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 4, 4);
  pixman_image_set_filter(from, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, parameters, parameterCount);
  // Where the box reaches past the source's edge it takes the nearest edge pixel; without this,
  // transparent black would darken the border.
  pixman_image_set_repeat(from, PIXMAN_REPEAT_PAD);
  pixman_image_composite32(PIXMAN_OP_SRC, from, nullptr, to, 0, 0, 0, 0, 0, 0, drawWidth,
                           drawHeight);
  // pixman_image_set_filter() copies the parameters, so the array is still ours to free.
  std::free(parameters);
  pixman_image_unref(from);
  pixman_image_unref(to);
  // The x8r8g8b8 format has no alpha, so the top byte is set here to keep the surface's pixels
  // opaque.
  for (int y = 0; y < drawHeight; ++y) {
    std::uint32_t* row = pixels + static_cast<std::size_t>(y) * width;
    for (int x = 0; x < drawWidth; ++x) row[x] |= 0xFF000000u;
  }
}

BuiltInPictureBox::BuiltInPictureBox(const PictureSource& source)
    : PictureBoxState(source.backColor), picture_(source.picture) {
  if (picture_ != Picture::kPuzzle && picture_ != Picture::kNone) {
    bitmap_ = ReadBuiltInPicture(picture_);
  }
}

// An unreadable picture begins at 0 x 0, the size of its empty bitmap; the square drawing has a
// fixed size and need not be decoded to know it.
void BuiltInPictureBox::Start() {
  if (picture_ == Picture::kPuzzle) {
    Begin(kPuzzleNaturalSize, kPuzzleNaturalSize, true);
  } else {
    Begin(bitmap_.width, bitmap_.height, false);
  }
}

void BuiltInPictureBox::Render() {
  Surface& canvas = Canvas();
  const int width = canvas.Width();
  const int height = canvas.Height();
  if (width == 0 || height == 0) return;
  canvas.Fill(BackColor());
  if (!bitmap_.pixels.empty()) {
    // A bitmap larger than the canvas is cropped at the right and bottom; a smaller one leaves the
    // fill showing there.
    const int w = std::min(width, bitmap_.width);
    for (int y = 0; y < std::min(height, bitmap_.height); ++y) {
      std::copy_n(bitmap_.pixels.data() + static_cast<std::size_t>(y) * bitmap_.width, w,
                  canvas.Row(y));
    }
  } else if (picture_ == Picture::kPuzzle) {
    DrawScaled(ReadBuiltInPicture(picture_), canvas.Bits(), width, height, width, height, width,
               height);
  }
  canvas.Changed(0, 0, width, height);
}

}  // namespace toolkit
