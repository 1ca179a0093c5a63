#include "toolkit/built_in_pictures.h"

#include <pixman.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

// The PNG files, linked in by built_in_pictures.S.
extern "C" {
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

// The source rows the scaling holds at a time, in bytes: the bands are as
// many rows of the box as these cover (at least a few rows more than the
// filter reaches, whatever the picture's width).
constexpr std::size_t kSourceWindowBytes = 256 * 1024;

// A PNG file read a row at a time, each row 0xFFRRGGBB. libpng reports a
// fault by a long jump, so every call into it is made from a function that
// holds nothing with a destructor.
class PngRows {
 public:
  PngRows() = default;
  PngRows(const PngRows&) = delete;
  PngRows& operator=(const PngRows&) = delete;
  ~PngRows() {
    if (png_ == nullptr) return;
    png_destroy_read_struct(&png_, info_ != nullptr ? &info_ : nullptr, nullptr);
  }

  // Reads the file's header; false (said on standard error) when it cannot
  // be read a row at a time.
  bool Open(Picture picture) {
    const Encoded encoded = EncodedPicture(picture);
    if (encoded.begin == nullptr) return false;
    name_ = encoded.name;
    at_ = encoded.begin;
    end_ = encoded.end;
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, &PngRows::Fault, &PngRows::Warning);
    if (png_ != nullptr) info_ = png_create_info_struct(png_);
    if (png_ == nullptr || info_ == nullptr) return Failed("no memory for the reading");
    if (!ReadHeader(png_, info_, this)) return Failed(message_);
    if (interlaced_) return Failed("interlaced, which cannot be read a row at a time");
    return true;
  }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // The next row, Width() pixels; false (said) on a fault, and at the end.
  bool Next(std::uint32_t* row) {
    if (failed_ || rowsRead_ >= height_) return false;
    if (!ReadRow(png_, reinterpret_cast<png_bytep>(row))) return Failed(message_);
    ++rowsRead_;
    if (alpha_) {
      for (int x = 0; x < width_; ++x) row[x] |= 0xFF000000u;
    }
    return true;
  }

 private:
  static void Fault(png_structp png, png_const_charp message) {
    auto* self = static_cast<PngRows*>(png_get_error_ptr(png));
    std::snprintf(self->message_, sizeof self->message_, "%s", message);
    png_longjmp(png, 1);
  }
  static void Warning(png_structp, png_const_charp) {}
  static void ReadBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* self = static_cast<PngRows*>(png_get_io_ptr(png));
    if (static_cast<std::size_t>(self->end_ - self->at_) < length) {
      png_error(png, "the file ends too soon");
    }
    std::memcpy(data, self->at_, length);
    self->at_ += length;
  }

  // Blue, green, red and a byte of 0xFF in memory: a word 0xFFRRGGBB of
  // this order. An alpha channel is kept and made opaque afterwards, the
  // colours as they stand.
  static bool ReadHeader(png_structp png, png_infop info, PngRows* self) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, self, &PngRows::ReadBytes);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
    if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (depth == 16) png_set_strip_16(png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) {
      png_set_gray_to_rgb(png);
    }
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    self->alpha_ = (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) != 0;
    self->interlaced_ = interlace != PNG_INTERLACE_NONE;
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * 4 || width > 0x7FFF ||
        height > 0x7FFF) {
      png_error(png, "an unexpected layout");
    }
    self->width_ = static_cast<int>(width);
    self->height_ = static_cast<int>(height);
    return true;
  }
  static bool ReadRow(png_structp png, png_bytep row) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_row(png, row, nullptr);
    return true;
  }
  bool Failed(const char* why) {
    if (!failed_) std::fprintf(stderr, "tezsaver: no se puede leer la imagen %s: %s\n", name_, why);
    failed_ = true;
    return false;
  }

  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  const unsigned char* at_ = nullptr;
  const unsigned char* end_ = nullptr;
  const char* name_ = "";
  char message_[160] = "";
  int width_ = 0;
  int height_ = 0;
  int rowsRead_ = 0;
  bool alpha_ = false;
  bool interlaced_ = false;
  bool failed_ = false;
};

void FillRows(std::uint32_t* pixels, int width, int rows, int fromX, std::uint32_t pixel) {
  if (fromX >= width) return;
  for (int y = 0; y < rows; ++y) {
    std::uint32_t* row = pixels + static_cast<std::size_t>(y) * width;
    std::fill(row + fromX, row + width, pixel);
  }
}

// A bitmap at its own size from the top-left, the background around it.
void DrawBitmap(PngRows* file, std::uint32_t background, int width, int height,
                BandTarget& target) {
  std::vector<std::uint32_t> row(file != nullptr ? static_cast<std::size_t>(file->Width()) : 0);
  const int shown = file != nullptr ? std::min(width, file->Width()) : 0;
  bool reading = file != nullptr;
  for (int top = 0; top < height;) {
    int rows = height - top;
    std::uint32_t* band = target.Room(top, width, rows);
    for (int y = 0; y < rows; ++y) {
      std::uint32_t* out = band + static_cast<std::size_t>(y) * width;
      if (reading && top + y < file->Height() && file->Next(row.data())) {
        std::copy_n(row.data(), shown, out);
        std::fill(out + shown, out + width, background);
      } else {
        reading = false;
        std::fill(out, out + width, background);
      }
    }
    target.Take(top, width, rows);
    top += rows;
  }
}

// The drawing scaled to drawingWidth x drawingHeight from the top-left, the
// background around it. Each band is scaled from the source rows it needs,
// which a window of rows holds as the file gives them. pixman maps a box
// pixel to the source as the whole picture's scaling does, the window's
// first row moved to the top by a whole number of rows, so a band holds
// exactly what the same rows of the picture scaled whole hold.
void DrawScaledBands(PngRows& file, std::uint32_t background, int width, int height,
                     int drawingWidth, int drawingHeight, BandTarget& target) {
  const int sourceWidth = file.Width();
  const int sourceHeight = file.Height();
  const int shownWidth = std::min(width, drawingWidth);
  const int shownHeight = std::min(height, drawingHeight);
  const double scaleX = static_cast<double>(sourceWidth) / drawingWidth;
  const double scaleY = static_cast<double>(sourceHeight) / drawingHeight;
  // Each target pixel the mean of the source pixels it covers (box over
  // box), as a good downscale is: sharp edges without aliasing.
  int parameterCount = 0;
  std::unique_ptr<pixman_fixed_t, decltype(&std::free)> parameters(
      pixman_filter_create_separable_convolution(
          &parameterCount, pixman_double_to_fixed(std::max(scaleX, 1.0)),
          pixman_double_to_fixed(std::max(scaleY, 1.0)), PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX,
          PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 4, 4),
      &std::free);
  if (!parameters) {
    DrawBitmap(nullptr, background, width, height, target);
    return;
  }
  // The filter's reach in source rows, and the window's rows: a band of one
  // row always fits, with room to spare for rounding.
  const int kernelRows = pixman_fixed_to_int(parameters.get()[1]);
  const int windowCapacity =
      std::max(static_cast<int>(kSourceWindowBytes / (static_cast<std::size_t>(sourceWidth) * 4)),
               kernelRows + 8);
  const int mostRows =
      std::max(1, static_cast<int>((windowCapacity - kernelRows - 7) / scaleY));
  std::vector<std::uint32_t> window(static_cast<std::size_t>(windowCapacity) * sourceWidth);
  int windowTop = 0;   // the source row the window begins with
  int windowRows = 0;  // rows it holds
  bool readable = true;

  pixman_transform_t transform;
  pixman_transform_init_scale(&transform, pixman_double_to_fixed(scaleX),
                              pixman_double_to_fixed(scaleY));
  for (int top = 0; top < height;) {
    int rows = height - top;
    if (top < shownHeight) rows = std::min({rows, shownHeight - top, mostRows});
    std::uint32_t* band = target.Room(top, width, rows);
    if (top >= shownHeight || !readable) {
      FillRows(band, width, rows, 0, background);
      target.Take(top, width, rows);
      top += rows;
      continue;
    }
    // The source rows the band's pixels reach, a margin beyond the filter's.
    const int first = std::clamp(
        static_cast<int>(std::floor((top + 0.5) * scaleY - kernelRows / 2.0)) - 2, 0,
        sourceHeight);
    const int last = std::clamp(
        static_cast<int>(std::floor((top + rows - 0.5) * scaleY + kernelRows / 2.0)) + 3, 0,
        sourceHeight);
    if (first > windowTop) {
      const int drop = std::min(first - windowTop, windowRows);
      std::memmove(window.data(), window.data() + static_cast<std::size_t>(drop) * sourceWidth,
                   static_cast<std::size_t>(windowRows - drop) * sourceWidth * 4);
      windowRows -= drop;
      windowTop += drop;
    }
    while (readable && windowTop + windowRows < last) {
      readable = file.Next(window.data() + static_cast<std::size_t>(windowRows) * sourceWidth);
      if (readable) ++windowRows;
    }
    if (!readable || windowRows == 0) {
      readable = false;
      FillRows(band, width, rows, 0, background);
      target.Take(top, width, rows);
      top += rows;
      continue;
    }
    pixman_image_t* from = pixman_image_create_bits(PIXMAN_x8r8g8b8, sourceWidth, windowRows,
                                                    window.data(), sourceWidth * 4);
    pixman_image_t* to = pixman_image_create_bits(PIXMAN_x8r8g8b8, width, rows, band, width * 4);
    transform.matrix[1][2] = pixman_int_to_fixed(-windowTop);
    pixman_image_set_transform(from, &transform);
    pixman_image_set_filter(from, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, parameters.get(),
                            parameterCount);
    pixman_image_set_repeat(from, PIXMAN_REPEAT_PAD);
    pixman_image_composite32(PIXMAN_OP_SRC, from, nullptr, to, 0, top, 0, 0, 0, 0, shownWidth,
                             rows);
    pixman_image_unref(from);
    pixman_image_unref(to);
    for (int y = 0; y < rows; ++y) {
      std::uint32_t* row = band + static_cast<std::size_t>(y) * width;
      for (int x = 0; x < shownWidth; ++x) row[x] |= 0xFF000000u;
    }
    FillRows(band, width, rows, shownWidth, background);
    target.Take(top, width, rows);
    top += rows;
  }
}

// Rows of a surface of the box's size, drawn in place.
class SurfaceRows : public BandTarget {
 public:
  explicit SurfaceRows(Surface& surface) : surface_(surface) {}
  std::uint32_t* Room(int top, int, int& rows) override {
    rows = std::min(rows, surface_.Height() - top);
    return surface_.Row(top);
  }
  void Take(int, int, int) override {}

 private:
  Surface& surface_;
};

}  // namespace

std::span<const unsigned char> BuiltInPictureFile(Picture picture) {
  const Encoded encoded = EncodedPicture(picture);
  if (encoded.begin == nullptr) return {};
  return {encoded.begin, static_cast<std::size_t>(encoded.end - encoded.begin)};
}

PictureSize NaturalSize(Picture picture) {
  if (picture == Picture::kPuzzle) return {kPuzzleNaturalSize, kPuzzleNaturalSize};
  PngRows file;
  if (picture == Picture::kNone || !file.Open(picture)) return {};
  return {file.Width(), file.Height()};
}

void DrawPicture(Picture picture, Color back, int width, int height, int drawingWidth,
                 int drawingHeight, BandTarget& target) {
  if (width <= 0 || height <= 0) return;
  const std::uint32_t background = PixelOf(back);
  PngRows file;
  const bool readable = picture != Picture::kNone && file.Open(picture);
  if (readable && picture == Picture::kPuzzle && drawingWidth > 0 && drawingHeight > 0 &&
      file.Width() > 0 && file.Height() > 0) {
    DrawScaledBands(file, background, width, height, drawingWidth, drawingHeight, target);
    return;
  }
  const bool bitmap = readable && picture != Picture::kPuzzle;
  DrawBitmap(bitmap ? &file : nullptr, background, width, height, target);
}

void DrawPicture(Picture picture, Color back, int drawingWidth, int drawingHeight,
                 Surface& surface) {
  SurfaceRows rows(surface);
  DrawPicture(picture, back, surface.Width(), surface.Height(), drawingWidth, drawingHeight, rows);
  surface.Changed(0, 0, surface.Width(), surface.Height());
}

BuiltInPictureBox::BuiltInPictureBox(const PictureSource& source)
    : PictureBoxState(source.backColor),
      picture_(source.picture),
      natural_(NaturalSize(picture_)) {}

void BuiltInPictureBox::Start() {
  Begin(natural_.width, natural_.height, picture_ == Picture::kPuzzle);
}

void BuiltInPictureBox::Render() {
  Surface& canvas = Canvas();
  DrawPicture(picture_, BackColor(), canvas.Width(), canvas.Height(), canvas);
}

}  // namespace toolkit
