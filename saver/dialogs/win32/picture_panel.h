// A picture box with persistent drawing: what is drawn goes into a DIB of the
// inner area and painting shows it, so the drawing survives any repaint and
// may be made before the box is visible. The window has the sunken client
// edge of the system; the inner area is its client area.
#pragma once

#include <memory>

#include "dialogs/config_dialog.h"
#include "toolkit/win32/win32_gdi.h"

namespace win32 {

class PicturePanel : public PreviewCanvas {
 public:
  // A child window of the parent at the place (outer, in pixels), with the
  // background colour, black ink and the font (not owned).
  PicturePanel(HWND parent, int id, const RECT& outer, toolkit::Color backColor, HFONT font);
  ~PicturePanel() override;

  HWND Window() const { return window_; }
  const toolkit::Surface& Pixels() const { return *surface_; }

  int InnerWidth() const override { return surface_->Width(); }
  int InnerHeight() const override { return surface_->Height(); }
  void Cls() override;
  void Line(int x1, int y1, int x2, int y2) override;
  void SetForeColor(toolkit::Color color) override { foreColor_ = color; }
  double TextWidth(std::u16string_view text) const override;
  double TextHeight(std::u16string_view text) const override;
  void SetCurrentX(int x) override { currentX_ = x; }
  void SetCurrentY(int y) override { currentY_ = y; }
  // Leaves the pixels between the letters as they were; then x goes back to
  // 0 and y down one line.
  void Print(std::u16string_view text) override;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  SIZE Extent(std::u16string_view text) const;

  HWND window_ = nullptr;
  std::unique_ptr<DibSurface> surface_;
  toolkit::Color backColor_;
  toolkit::Color foreColor_ = toolkit::kBlack;
  HFONT font_;
  int currentX_ = 0;
  int currentY_ = 0;
};

}  // namespace win32
