// Pixel surfaces and the block copy. BitBlt is the inner loop of the puzzle's
// slides, so it works on whole rows with memmove and never per pixel.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "toolkit/toolkit.h"

namespace toolkit {

Color SystemColor(int index) {
  switch (index) {
    case kColorWindow:
      return kWhite;
    case kColorWindowText:
      return kBlack;
    case kColorGrayText:
      return Color{128, 128, 128};
    default:
      return kBlack;
  }
}

void Surface::Reset(int width, int height, Color fill) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (UsesLentPixels() && width == width_ && height == height_) {
    Fill(fill);
    return;
  }
  if (ResetElsewhere(width, height, false, fill)) {
    TakeSizeElsewhere(width, height);
    return;
  }
  released_ = false;
  withdrawn_ = false;
  width_ = width;
  height_ = height;
  // assign() alone would keep the capacity of a larger former size.
  std::vector<std::uint32_t>().swap(own_);
  own_.assign(static_cast<std::size_t>(width_) * height_, PixelOf(fill));
  pixels_ = own_.data();
  Changed(0, 0, width_, height_);
}

void Surface::Fill(Color fill) {
  if (!UsesLentPixels() && ResetElsewhere(width_, height_, false, fill)) {
    TakeSizeElsewhere(width_, height_);
    return;
  }
  if (released_) {
    // Every pixel is about to be written: nothing to restore.
    released_ = false;
    own_.assign(static_cast<std::size_t>(width_) * height_, 0);
    pixels_ = own_.data();
  } else if (withdrawn_) {
    Reinstate();
  }
  std::fill(pixels_, pixels_ + static_cast<std::size_t>(width_) * height_, PixelOf(fill));
  Changed(0, 0, width_, height_);
}

void Surface::UsePixels(std::uint32_t* pixels, int width, int height) {
  if (released_) Reinstate();
  const std::size_t count = static_cast<std::size_t>(width_) * height_;
  if (pixels == nullptr) {
    if (withdrawn_) Reinstate();
    if (!UsesLentPixels()) return;
    std::vector<std::uint32_t> copy(pixels_, pixels_ + count);
    own_.swap(copy);
    pixels_ = own_.data();
    return;
  }
  withdrawn_ = false;
  if (pixels == pixels_) return;
  if (pixels_ != nullptr && width == width_ && height == height_ && count > 0) {
    std::memcpy(pixels, pixels_, count * sizeof(std::uint32_t));
  }
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  pixels_ = pixels;
  std::vector<std::uint32_t>().swap(own_);
}

void Surface::Release() {
  if (released_ || UsesLentPixels() || own_.empty()) return;
  std::vector<std::uint32_t>().swap(own_);
  pixels_ = nullptr;
  released_ = true;
}

void Surface::Withdraw() {
  if (!UsesLentPixels() || withdrawn_) return;
  pixels_ = nullptr;
  withdrawn_ = true;
}

void Surface::Reinstate() {
  if (withdrawn_) {
    withdrawn_ = false;
    Relend();
    if (pixels_ != nullptr) return;
    // No owner lent any: pixels of its own, of the same size.
    own_.assign(static_cast<std::size_t>(width_) * height_, PixelOf(kBlack));
    pixels_ = own_.data();
    return;
  }
  released_ = false;
  own_.assign(static_cast<std::size_t>(width_) * height_, 0);
  pixels_ = own_.data();
  Restore();
}

void Surface::TakeSizeElsewhere(int width, int height) {
  width_ = width;
  height_ = height;
  std::vector<std::uint32_t>().swap(own_);
  pixels_ = nullptr;
  released_ = width_ > 0 && height_ > 0;
}

void Surface::Changed(int, int, int, int) {}

void ResizeKeeping(Surface& surface, int width, int height, Color fill) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == surface.Width() && height == surface.Height()) return;
  if (!surface.UsesLentPixels() && surface.ResetElsewhere(width, height, true, fill)) {
    surface.TakeSizeElsewhere(width, height);
    return;
  }
  const int keepWidth = std::min(width, surface.Width());
  const int keepHeight = std::min(height, surface.Height());
  std::vector<std::uint32_t> kept(static_cast<std::size_t>(keepWidth) * keepHeight);
  for (int y = 0; y < keepHeight; ++y) {
    std::memcpy(kept.data() + static_cast<std::size_t>(y) * keepWidth, surface.Row(y),
                static_cast<std::size_t>(keepWidth) * sizeof(std::uint32_t));
  }
  surface.Reset(width, height, fill);
  for (int y = 0; y < keepHeight; ++y) {
    std::memcpy(surface.Row(y), kept.data() + static_cast<std::size_t>(y) * keepWidth,
                static_cast<std::size_t>(keepWidth) * sizeof(std::uint32_t));
  }
  if (keepWidth > 0 && keepHeight > 0) surface.Changed(0, 0, keepWidth, keepHeight);
}

namespace {

// Narrows the rectangle (x, y, width, height) to the surface; false when
// nothing of it is left. The offsets by which x and y moved are returned so
// that the other rectangle of a copy can follow.
bool ClipTo(const Surface& surface, int& x, int& y, int& width, int& height, int& dx, int& dy) {
  dx = 0;
  dy = 0;
  if (x < 0) {
    dx = -x;
    width += x;
    x = 0;
  }
  if (y < 0) {
    dy = -y;
    height += y;
    y = 0;
  }
  width = std::min(width, surface.Width() - x);
  height = std::min(height, surface.Height() - y);
  return width > 0 && height > 0;
}

}  // namespace

bool BitBlt(Hdc dest, int x, int y, int width, int height, Hdc src, int srcX, int srcY,
            RasterOp op) {
  if (dest == nullptr) return false;
  if (ProgramHasEnded() || width <= 0 || height <= 0) return true;
  int dx = 0;
  int dy = 0;
  if (op == RasterOp::kBlackness) {
    if (!ClipTo(*dest, x, y, width, height, dx, dy)) return true;
    if (dest->CopyElsewhere(x, y, width, height, nullptr, 0, 0, op)) return true;
    const std::uint32_t black = PixelOf(kBlack);
    for (int row = 0; row < height; ++row) {
      std::uint32_t* p = dest->Row(y + row) + x;
      std::fill(p, p + width, black);
    }
    dest->Changed(x, y, width, height);
    return true;
  }
  if (src == nullptr) return false;
  // Clip the destination, carry the cut over to the source, then clip the
  // source and carry that back.
  if (!ClipTo(*dest, x, y, width, height, dx, dy)) return true;
  srcX += dx;
  srcY += dy;
  if (!ClipTo(*src, srcX, srcY, width, height, dx, dy)) return true;
  x += dx;
  y += dy;
  width = std::min(width, dest->Width() - x);
  height = std::min(height, dest->Height() - y);
  if (width <= 0 || height <= 0) return true;
  if (dest->CopyElsewhere(x, y, width, height, src, srcX, srcY, op)) return true;

  const std::size_t rowBytes = static_cast<std::size_t>(width) * sizeof(std::uint32_t);
  if (src == dest && y > srcY) {
    // Downward copy within one surface: last row first, so every row is read
    // before it is overwritten. memmove takes care of overlap within a row.
    for (int row = height - 1; row >= 0; --row) {
      std::memmove(dest->Row(y + row) + x, src->Row(srcY + row) + srcX, rowBytes);
    }
  } else {
    for (int row = 0; row < height; ++row) {
      std::memmove(dest->Row(y + row) + x, src->Row(srcY + row) + srcX, rowBytes);
    }
  }
  dest->Changed(x, y, width, height);
  return true;
}

void DrawLine(Surface& surface, int x1, int y1, int x2, int y2, Color color) {
  if (ProgramHasEnded()) return;
  const std::uint32_t pixel = PixelOf(color);
  const int w = surface.Width();
  const int h = surface.Height();
  if (y1 == y2) {
    // The puzzle's grid is all horizontal and vertical lines: fill runs.
    if (y1 < 0 || y1 >= h) return;
    int left = std::max(std::min(x1, x2), 0);
    int right = std::min(std::max(x1, x2), w - 1);
    if (left > right) return;
    std::fill(surface.Row(y1) + left, surface.Row(y1) + right + 1, pixel);
    surface.Changed(left, y1, right - left + 1, 1);
    return;
  }
  if (x1 == x2) {
    if (x1 < 0 || x1 >= w) return;
    int top = std::max(std::min(y1, y2), 0);
    int bottom = std::min(std::max(y1, y2), h - 1);
    if (top > bottom) return;
    for (int y = top; y <= bottom; ++y) surface.Row(y)[x1] = pixel;
    surface.Changed(x1, top, 1, bottom - top + 1);
    return;
  }
  // Bresenham, both ends included.
  const int dx = std::abs(x2 - x1);
  const int dy = -std::abs(y2 - y1);
  const int sx = x1 < x2 ? 1 : -1;
  const int sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  int x = x1;
  int y = y1;
  for (;;) {
    if (x >= 0 && x < w && y >= 0 && y < h) surface.Row(y)[x] = pixel;
    if (x == x2 && y == y2) break;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
  const int left = std::max(std::min(x1, x2), 0);
  const int top = std::max(std::min(y1, y2), 0);
  surface.Changed(left, top, std::min(std::max(x1, x2), w - 1) - left + 1,
                  std::min(std::max(y1, y2), h - 1) - top + 1);
}

}  // namespace toolkit
