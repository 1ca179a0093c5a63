// What the Win32 backend and the Win32 dialogs share of GDI: device-
// independent bitmaps laid out as our surfaces, fonts by name and points at
// the screen's logical resolution, and the program's own resources.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/toolkit.h"

namespace win32 {

// Text for the wide-character functions: the program's UTF-16 as it is.
inline const wchar_t* Wide(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}
inline COLORREF ColorRef(toolkit::Color c) { return RGB(c.r, c.g, c.b); }

// The screen's logical resolution, in dots per inch.
int ScreenDpiX();
int ScreenDpiY();

// A 32-bit top-down DIB section selected into a memory device context: its
// pixels are 0x00RRGGBB, rows without padding, as a Surface lays them out (the
// top byte, which GDI leaves 0, is what MakeOpaque sets).
class DibSection {
 public:
  DibSection() = default;
  DibSection(int width, int height);
  DibSection(const DibSection&) = delete;
  DibSection& operator=(const DibSection&) = delete;
  ~DibSection();

  bool Valid() const { return bits_ != nullptr; }
  HDC Dc() const { return dc_; }
  std::uint32_t* Bits() const { return bits_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  std::uint32_t* bits_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

// A surface whose pixels are those of a DIB section of its size, so that our
// drawing and GDI's land in the same pixels; what changes is told to the
// owner (a window to bring up to date).
class DibSurface : public toolkit::Surface {
 public:
  using ChangeHandler = std::function<void(int x, int y, int width, int height)>;
  explicit DibSurface(ChangeHandler changed) : changed_(std::move(changed)) {}
  ~DibSurface() override;

  // New pixels of the size, every one the fill colour; nothing when the size
  // stays. Without memory for a DIB the surface keeps pixels of its own, and
  // Dc() is null.
  void Resize(int width, int height, toolkit::Color fill);
  HDC Dc() const { return dib_ ? dib_->Dc() : nullptr; }
  void Changed(int x, int y, int width, int height) override;

 private:
  ChangeHandler changed_;
  std::unique_ptr<DibSection> dib_;
};

// Sets the top byte of the pixels in the rectangle (clipped), so that what
// GDI drew reads as our surfaces' opaque 0xFFRRGGBB.
void MakeOpaque(std::uint32_t* pixels, int stride, int height, int x, int y, int width,
                int rectHeight);

// A GDI font of the face, the size in points at the screen's resolution, and
// the weight. Quality: what GDI gives (DEFAULT_QUALITY), or a fixed choice.
HFONT CreatePointFont(std::u16string_view face, double points, bool bold,
                      BYTE quality = DEFAULT_QUALITY);

// The program's module, which holds the resources (the .scr, or a test).
HINSTANCE ProgramInstance();
// A bitmap resource as 0xFFRRGGBB pixels, rows top to bottom; empty when
// missing.
struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};
Bitmap LoadBitmapResource(int id);
// The resource id of a built-in bitmap picture, or 0.
int BitmapResourceOf(toolkit::Picture picture);

}  // namespace win32
