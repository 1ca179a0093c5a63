/*
 * Renders one of the program's pictures into a surface held in memory. The constructor loads a
 * metafile or a bitmap and passes its natural size to Begin; Render then fills the background and
 * lays the picture over it. A bitmap is copied row by row without scaling, while a metafile goes
 * through GDI into a temporary DIB section, whose pixels are then brought over to the surface. A
 * picture that cannot be loaded has size 0 by 0 and draws nothing over the background.
 */
#include "toolkit/win32/win32_picture_box.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "toolkit/win32/win32_resources.h"

namespace win32 {

namespace {

// Copies GDI's pixels into the surface, opaque.
void CopyOpaque(const DibSection& from, toolkit::Surface& to) {
  // The two sizes may differ, so only the common area is copied, and each row is found by its own
  // image's width.
  const int width = std::min(from.Width(), to.Width());
  for (int y = 0; y < std::min(from.Height(), to.Height()); ++y) {
    const std::uint32_t* source = from.Bits() + static_cast<std::size_t>(y) * from.Width();
    std::uint32_t* target = to.Row(y);
    for (int x = 0; x < width; ++x) target[x] = source[x] | 0xFF000000u;
  }
}

// GDI fills shapes without smoothing their edges; the drawing is played at
// this many pixels to one and each block averaged. (GDI's own HALFTONE
// stretch would do as much on Windows, but not on every implementation of
// it, so the average is ours and the same everywhere.)
constexpr int kOversampling = 2;

// The source must be exactly kOversampling times the target in both directions, as nothing here
// checks its bounds. Target pixel (3, 1) averages source columns 6 and 7 of rows 2 and 3.
void Reduce(const DibSection& from, toolkit::Surface& to) {
  constexpr int k = kOversampling;
  constexpr unsigned kHalf = k * k / 2;
  for (int y = 0; y < to.Height(); ++y) {
    std::uint32_t* target = to.Row(y);
    for (int x = 0; x < to.Width(); ++x) {
      unsigned r = 0, g = 0, b = 0;
      for (int dy = 0; dy < k; ++dy) {
        const std::uint32_t* p =
            from.Bits() + static_cast<std::size_t>(y * k + dy) * from.Width() + x * k;
        for (int dx = 0; dx < k; ++dx) {
          r += (p[dx] >> 16) & 0xFF;
          g += (p[dx] >> 8) & 0xFF;
          b += p[dx] & 0xFF;
        }
      }
      // Adding half the divisor rounds to nearest: samples 255, 255, 0, 0 sum to 510, and (510 +
      // 2) / 4 gives 128. Four full samples give 1022 / 4 = 255, so no channel spills into its
      // neighbour.
      target[x] = 0xFF000000u | ((r + kHalf) / (k * k)) << 16 | ((g + kHalf) / (k * k)) << 8 |
                  (b + kHalf) / (k * k);
    }
  }
}

}  // namespace

HENHMETAFILE LoadPuzzleDrawing() {
  HINSTANCE instance = ProgramInstance();
  HRSRC found = FindResourceW(instance, MAKEINTRESOURCEW(TEZ_DATA_PUZZLE),
                              MAKEINTRESOURCEW(10));  // RT_RCDATA
  if (found == nullptr) return nullptr;
  HGLOBAL loaded = LoadResource(instance, found);
  const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (bytes == nullptr) return nullptr;
  // The metafile gets its own copy of the bytes, so it does not depend on the resource's memory.
  return SetEnhMetaFileBits(SizeofResource(instance, found), static_cast<const BYTE*>(bytes));
}

SIZE DrawingSize(HENHMETAFILE drawing) {
  ENHMETAHEADER header{};
  if (drawing == nullptr || GetEnhMetaFileHeader(drawing, sizeof header, &header) == 0) {
    return SIZE{0, 0};
  }
  // The frame is in hundredths of a millimetre.
  const double width = header.rclFrame.right - header.rclFrame.left;
  const double height = header.rclFrame.bottom - header.rclFrame.top;
  // 2540 hundredths of a millimetre make an inch: a frame 5080 wide is 192 pixels at 96 dpi.
  return SIZE{static_cast<LONG>(std::lround(width * ScreenDpiX() / 2540.0)),
              static_cast<LONG>(std::lround(height * ScreenDpiY() / 2540.0))};
}

Win32PictureBox::Win32PictureBox(const toolkit::PictureSource& source)
    : PictureBoxState(source.backColor) {
  if (source.picture == toolkit::Picture::kPuzzle) {
    drawing_ = LoadPuzzleDrawing();
    const SIZE size = DrawingSize(drawing_);
    Begin(size.cx, size.cy, true);
  } else if (const int id = BitmapResourceOf(source.picture); id != 0) {
    bitmap_ = LoadBitmapResource(id);
    Begin(bitmap_.width, bitmap_.height, false);
  } else {
    Begin(0, 0, false);
  }
}

Win32PictureBox::~Win32PictureBox() {
  if (drawing_ != nullptr) DeleteEnhMetaFile(drawing_);
}

void Win32PictureBox::Render() {
  surface_.Fill(BackColor());
  if (drawing_ != nullptr) {
    RenderDrawing();
    return;
  }
  // A bitmap larger than the surface is cropped at the right and bottom; an empty one copies no
  // rows.
  const int width = std::min(bitmap_.width, surface_.Width());
  for (int y = 0; y < std::min(bitmap_.height, surface_.Height()); ++y) {
    std::memcpy(surface_.Row(y), bitmap_.pixels.data() + static_cast<std::size_t>(y) * bitmap_.width,
                static_cast<std::size_t>(width) * 4);
  }
}

void Win32PictureBox::RenderDrawing() {
  const int width = surface_.Width();
  const int height = surface_.Height();
  if (width == 0 || height == 0) return;
  const COLORREF background = ColorRef(BackColor());
  // The background is painted here again because the reduction overwrites every pixel of the
  // surface, and edges must blend with that colour.
  auto play = [&](const DibSection& target) {
    HBRUSH brush = CreateSolidBrush(background);
    const RECT all{0, 0, target.Width(), target.Height()};
    FillRect(target.Dc(), &all, brush);
    DeleteObject(brush);
    PlayEnhMetaFile(target.Dc(), drawing_, &all);
    // GDI may batch its drawing, so it has to finish before the pixels are read directly.
    GdiFlush();
  };
  DibSection large(width * kOversampling, height * kOversampling);
  if (large.Valid()) {
    play(large);
    Reduce(large, surface_);
  } else {
    // No memory for the large image: the drawing at its size, hard edges.
    DibSection box(width, height);
    // The surface then keeps the plain background from Render.
    if (!box.Valid()) return;
    play(box);
    CopyOpaque(box, surface_);
  }
  surface_.Changed(0, 0, width, height);
}

}  // namespace win32
