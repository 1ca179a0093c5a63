/*
 * Makes the GDI objects that the backend draws with: 32-bit top-down DIB sections, fonts sized for
 * the screen, and bitmaps read from the program's resources. A DibSurface draws into the pixels of
 * a DIB it owns, so a resize has to move the surface to the new pixels before the old DIB is
 * freed. GDI leaves the top byte of a pixel 0, so its output has to be made opaque before it is
 * read as a surface.
 */
#include "toolkit/win32/win32_gdi.h"

#include <algorithm>
#include <cmath>

#include "toolkit/win32/win32_resources.h"

namespace win32 {

namespace {

// Falls back to 96 when there is no screen context or it reports 0, so the result is always
// positive.
int ScreenDpi(int index) {
  HDC screen = GetDC(nullptr);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, index) : 0;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

BITMAPINFO TopDown32(int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

}  // namespace

int ScreenDpiX() { return ScreenDpi(LOGPIXELSX); }
int ScreenDpiY() { return ScreenDpi(LOGPIXELSY); }

DibSection::DibSection(int width, int height) {
  // An empty size leaves the handles null and Valid() false; a failed bitmap or device context
  // below ends the same way.
  if (width <= 0 || height <= 0) return;
  const BITMAPINFO info = TopDown32(width, height);
  void* bits = nullptr;
  bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap_ == nullptr) return;
  dc_ = CreateCompatibleDC(nullptr);
  if (dc_ == nullptr) {
    DeleteObject(bitmap_);
    bitmap_ = nullptr;
    return;
  }
  // The bitmap that the context came with is kept for the destructor, which selects it back: GDI
  // does not delete a bitmap still selected into a context.
  previous_ = SelectObject(dc_, bitmap_);
  // Set only once both handles exist, as Valid() looks at bits_ alone.
  bits_ = static_cast<std::uint32_t*>(bits);
  width_ = width;
  height_ = height;
}

DibSection::~DibSection() {
  if (dc_ != nullptr) {
    SelectObject(dc_, previous_);
    DeleteDC(dc_);
  }
  if (bitmap_ != nullptr) DeleteObject(bitmap_);
}

// The DIB goes with the surface; nothing reads the pixels on the way.
DibSurface::~DibSurface() = default;

void DibSurface::Resize(int width, int height, toolkit::Color fill) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == Width() && height == Height()) return;
  // The new pixels first, then the surface moves into them, then the old go.
  auto dib = std::make_unique<DibSection>(width, height);
  Reset(width, height, fill);
  if (dib->Valid()) {
    UsePixels(dib->Bits(), width, height);
    // This assignment frees the old DIB, so it has to follow UsePixels.
    dib_ = std::move(dib);
  } else {
    dib_.reset();
  }
}

void DibSurface::Changed(int x, int y, int width, int height) {
  if (changed_) changed_(x, y, width, height);
}

void MakeOpaque(std::uint32_t* pixels, int stride, int height, int x, int y, int width,
                int rectHeight) {
  // The rectangle may run over the edges: x = -2 and width = 10 on a stride of 100 give columns 0
  // to 7. One wholly outside gives empty loops.
  const int left = std::max(x, 0);
  const int right = std::min(x + width, stride);
  const int top = std::max(y, 0);
  const int bottom = std::min(y + rectHeight, height);
  for (int row = top; row < bottom; ++row) {
    std::uint32_t* p = pixels + static_cast<std::size_t>(row) * stride;
    for (int col = left; col < right; ++col) p[col] |= 0xFF000000u;
  }
}

// The caller owns the font and frees it with DeleteObject. At 96 dpi, 7.8 points make 7.8 * 96 /
// 72 = 10.4, so a height of -10.
HFONT CreatePointFont(std::u16string_view face, double points, bool bold, BYTE quality) {
  LOGFONTW font{};
  // A negative height asks for the character's height (the em), as a point
  // size means it.
  font.lfHeight = -static_cast<LONG>(std::lround(points * ScreenDpiY() / 72.0));
  font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfOutPrecision = OUT_DEFAULT_PRECIS;
  font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  font.lfQuality = quality;
  font.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
  // A longer name is cut to leave room for the closing zero, which font{} has already put there.
  const std::size_t length = std::min<std::size_t>(face.size(), LF_FACESIZE - 1);
  std::copy_n(face.data(), length, font.lfFaceName);
  return CreateFontIndirectW(&font);
}

HINSTANCE ProgramInstance() { return GetModuleHandleW(nullptr); }

Bitmap LoadBitmapResource(int id) {
  Bitmap result;
  auto* bitmap = static_cast<HBITMAP>(LoadImageW(ProgramInstance(), MAKEINTRESOURCEW(id),
                                                 IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (bitmap == nullptr) return result;
  BITMAP shape{};
  GetObjectW(bitmap, sizeof shape, &shape);
  if (shape.bmWidth > 0 && shape.bmHeight > 0) {
    // GetDIBits turns the palette of the picture into 32-bit pixels.
    BITMAPINFO info = TopDown32(shape.bmWidth, shape.bmHeight);
    result.pixels.resize(static_cast<std::size_t>(shape.bmWidth) * shape.bmHeight);
    HDC screen = GetDC(nullptr);
    const int rows = GetDIBits(screen, bitmap, 0, static_cast<UINT>(shape.bmHeight),
                               result.pixels.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    // The sizes are set only when every row was converted, so a caller sees either a whole picture
    // or an empty one.
    if (rows == shape.bmHeight) {
      result.width = shape.bmWidth;
      result.height = shape.bmHeight;
      for (std::uint32_t& pixel : result.pixels) pixel |= 0xFF000000u;
    } else {
      result.pixels.clear();
    }
  }
  DeleteObject(bitmap);
  return result;
}

// The puzzle is a metafile drawing and not a bitmap, so it gives 0 just as no picture does.
int BitmapResourceOf(toolkit::Picture picture) {
  switch (picture) {
    case toolkit::Picture::kMarquee1:
      return TEZ_BITMAP_MARQUEE1;
    case toolkit::Picture::kMarquee2:
      return TEZ_BITMAP_MARQUEE2;
    case toolkit::Picture::kSeal:
      return TEZ_BITMAP_SEAL;
    case toolkit::Picture::kPuzzle:
    case toolkit::Picture::kNone:
      break;
  }
  return 0;
}

}  // namespace win32
