// The built-in pictures drawn in bands hold, pixel for pixel, what the whole
// file decoded at once and scaled in one pass holds: the reference below is
// that one pass (libpng's whole-image reading, one pixman composite over the
// whole source), as the native backends drew the pictures before bands.
#include <pixman.h>
#include <png.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "toolkit/built_in_pictures.h"

namespace {

using toolkit::Picture;

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

Image DecodeWhole(Picture picture) {
  const std::span<const unsigned char> file = toolkit::BuiltInPictureFile(picture);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Image out;
  if (png_image_begin_read_from_memory(&image, file.data(), file.size()) == 0) return out;
  image.format = PNG_FORMAT_BGRA;
  out.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
  if (png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr) == 0) return {};
  for (std::uint32_t& p : out.pixels) p |= 0xFF000000u;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  return out;
}

// The box as one pass draws it: the background, then the source scaled to
// the drawing's size from the top-left, cut to the box.
Image ScaledWhole(const Image& source, std::uint32_t background, int width, int height,
                  int drawingWidth, int drawingHeight) {
  Image out{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height,
                                                      background)};
  const int drawWidth = std::min(width, drawingWidth);
  const int drawHeight = std::min(height, drawingHeight);
  auto* bits = const_cast<std::uint32_t*>(source.pixels.data());
  pixman_image_t* from = pixman_image_create_bits(PIXMAN_x8r8g8b8, source.width, source.height,
                                                  bits, source.width * 4);
  pixman_image_t* to =
      pixman_image_create_bits(PIXMAN_x8r8g8b8, width, height, out.pixels.data(), width * 4);
  const double scaleX = static_cast<double>(source.width) / drawingWidth;
  const double scaleY = static_cast<double>(source.height) / drawingHeight;
  pixman_transform_t transform;
  pixman_transform_init_scale(&transform, pixman_double_to_fixed(scaleX),
                              pixman_double_to_fixed(scaleY));
  pixman_image_set_transform(from, &transform);
  int count = 0;
  pixman_fixed_t* parameters = pixman_filter_create_separable_convolution(
      &count, pixman_double_to_fixed(std::max(scaleX, 1.0)),
      pixman_double_to_fixed(std::max(scaleY, 1.0)), PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX,
      PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 4, 4);
  pixman_image_set_filter(from, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, parameters, count);
  pixman_image_set_repeat(from, PIXMAN_REPEAT_PAD);
  pixman_image_composite32(PIXMAN_OP_SRC, from, nullptr, to, 0, 0, 0, 0, 0, 0, drawWidth,
                           drawHeight);
  std::free(parameters);
  pixman_image_unref(from);
  pixman_image_unref(to);
  for (int y = 0; y < drawHeight; ++y) {
    for (int x = 0; x < drawWidth; ++x) {
      out.pixels[static_cast<std::size_t>(y) * width + x] |= 0xFF000000u;
    }
  }
  return out;
}

// A bitmap at its own size from the top-left, the background around it.
Image PlacedWhole(const Image& source, std::uint32_t background, int width, int height) {
  Image out{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height,
                                                      background)};
  for (int y = 0; y < std::min(height, source.height); ++y) {
    for (int x = 0; x < std::min(width, source.width); ++x) {
      out.pixels[static_cast<std::size_t>(y) * width + x] = source.at(x, y);
    }
  }
  return out;
}

// Takes the bands into an image of the box, holding each target's rules: in
// order from the top, each within the room given, never more rows than it
// allows; records the largest band.
class Collect : public toolkit::BandTarget {
 public:
  Collect(int width, int height, int mostRows) : mostRows_(mostRows) {
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<std::size_t>(width) * height, 0);
  }
  std::uint32_t* Room(int top, int width, int& rows) override {
    EXPECT_EQ(top, next_);
    EXPECT_EQ(width, image.width);
    EXPECT_GE(rows, 1);
    rows = std::min(rows, mostRows_);
    room_.assign(static_cast<std::size_t>(rows) * width, 0);
    return room_.data();
  }
  void Take(int top, int width, int rows) override {
    EXPECT_EQ(top, next_);
    EXPECT_LE(static_cast<std::size_t>(rows) * width, room_.size());
    std::copy_n(room_.data(), static_cast<std::size_t>(rows) * width,
                image.pixels.data() + static_cast<std::size_t>(top) * width);
    largestBand = std::max(largestBand, static_cast<std::size_t>(rows) * width * 4);
    next_ = top + rows;
  }
  bool Whole() const { return next_ == image.height; }

  Image image;
  std::size_t largestBand = 0;

 private:
  int mostRows_;
  int next_ = 0;
  std::vector<std::uint32_t> room_;
};

std::string FirstDifference(const Image& expected, const Image& actual) {
  for (int y = 0; y < expected.height; ++y) {
    for (int x = 0; x < expected.width; ++x) {
      if (expected.at(x, y) != actual.at(x, y)) {
        char text[96];
        std::snprintf(text, sizeof text, "at %d,%d: %08X, not %08X", x, y,
                      static_cast<unsigned>(actual.at(x, y)),
                      static_cast<unsigned>(expected.at(x, y)));
        return text;
      }
    }
  }
  return "";
}

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr int kAnyRows = 1 << 20;

TEST(BuiltInPictures, NaturalSizesAreTheFilesAndTheDrawings) {
  EXPECT_EQ(toolkit::NaturalSize(Picture::kMarquee1).width, 115);
  EXPECT_EQ(toolkit::NaturalSize(Picture::kMarquee1).height, 117);
  EXPECT_EQ(toolkit::NaturalSize(Picture::kMarquee2).width, 553);
  EXPECT_EQ(toolkit::NaturalSize(Picture::kMarquee2).height, 130);
  EXPECT_EQ(toolkit::NaturalSize(Picture::kSeal).width, 140);
  EXPECT_EQ(toolkit::NaturalSize(Picture::kSeal).height, 128);
  EXPECT_EQ(toolkit::NaturalSize(Picture::kPuzzle).width, toolkit::kPuzzleNaturalSize);
  EXPECT_EQ(toolkit::NaturalSize(Picture::kNone).width, 0);
}

// The drawing at the sizes the saver gives it (its own, the worked
// examples' 471, full HD's 1071, 4K's 2151, which scales up) and at sizes
// at its edges, in a box of its size, smaller or larger; in bands as large
// as the scaling makes them and in bands of a few rows, which split the
// source's rows at other places.
TEST(BuiltInPictures, DrawingInBandsIsTheDrawingScaledWhole) {
  const Image source = DecodeWhole(Picture::kPuzzle);
  ASSERT_EQ(source.width, 2048);
  struct Case {
    int width, height, drawingWidth, drawingHeight;
  };
  const Case cases[] = {{474, 474, 474, 474},    {471, 471, 471, 471}, {1071, 1071, 1071, 1071},
                        {2151, 2151, 2151, 2151}, {1, 1, 1, 1},         {7, 7, 7, 7},
                        {300, 200, 474, 474},     {600, 500, 474, 474}, {640, 97, 640, 97}};
  for (const Case& c : cases) {
    const Image expected =
        ScaledWhole(source, kWhite, c.width, c.height, c.drawingWidth, c.drawingHeight);
    for (const int mostRows : {kAnyRows, 3}) {
      SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " drawing " +
                   std::to_string(c.drawingWidth) + "x" + std::to_string(c.drawingHeight) +
                   ", rows a band " + std::to_string(mostRows));
      Collect bands(c.width, c.height, mostRows);
      toolkit::DrawPicture(Picture::kPuzzle, toolkit::kWhite, c.width, c.height, c.drawingWidth,
                           c.drawingHeight, bands);
      ASSERT_TRUE(bands.Whole());
      EXPECT_EQ(FirstDifference(expected, bands.image), "");
      // Bands of the scaling's own choice stay small however large the box.
      EXPECT_LE(bands.largestBand, 512u * 1024);
    }
  }
}

TEST(BuiltInPictures, BitmapsAreTheirFilesAtTheirOwnSize) {
  for (const Picture picture : {Picture::kMarquee1, Picture::kMarquee2, Picture::kSeal}) {
    const Image source = DecodeWhole(picture);
    ASSERT_GT(source.width, 0);
    const std::uint32_t grey = 0xFF808080u;
    struct Box {
      int width, height;
    };
    for (const Box box : {Box{source.width, source.height},
                          Box{source.width + 9, source.height + 4},
                          Box{source.width / 2, source.height / 3}}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(picture)) + " in " + std::to_string(box.width) +
                   "x" + std::to_string(box.height));
      Collect bands(box.width, box.height, 5);
      toolkit::DrawPicture(picture, toolkit::Color{128, 128, 128}, box.width, box.height, 0, 0,
                           bands);
      ASSERT_TRUE(bands.Whole());
      EXPECT_EQ(FirstDifference(PlacedWhole(source, grey, box.width, box.height), bands.image), "");
    }
  }
}

// The same into a surface of the box's size, which is told of it.
TEST(BuiltInPictures, DrawnIntoASurfaceOfTheBox) {
  struct Told : toolkit::Surface {
    void Changed(int x, int y, int width, int height) override {
      told = x == 0 && y == 0 && width == Width() && height == Height();
    }
    bool told = false;
  } surface;
  surface.Reset(200, 150, toolkit::kBlack);
  surface.told = false;
  toolkit::DrawPicture(Picture::kPuzzle, toolkit::kWhite, 200, 150, surface);
  EXPECT_TRUE(surface.told);
  const Image expected = ScaledWhole(DecodeWhole(Picture::kPuzzle), kWhite, 200, 150, 200, 150);
  Image drawn{200, 150, std::vector<std::uint32_t>(surface.Bits(), surface.Bits() + 200 * 150)};
  EXPECT_EQ(FirstDifference(expected, drawn), "");
}

}  // namespace
