// A form of the forms layer on Win32: a popup window whose drawing surface
// is a DIB section. The surface draws straight into the DIB's pixels, GDI
// prints text into the same pixels, and the platform copies what changed to
// the window, a picture a refresh; painting copies from the DIB too, so the
// window never shows anything but the surface.
#pragma once

#include <memory>
#include <string>

#include "toolkit/form_state.h"
#include "toolkit/toolkit.h"
#include "toolkit/win32/win32_gdi.h"

namespace win32 {

class Win32Form : public toolkit::FormState {
 public:
  // The window class of every form; registered by the platform.
  static constexpr const wchar_t* kClassName = L"TezsaverForm";
  static bool RegisterWindowClass();

  Win32Form(toolkit::FormEvents& events, const toolkit::FormStyle& style);
  ~Win32Form() override;

  void Move(double left, double top, double width, double height) override;
  void Show() override;
  void SetTopmost() override;
  void Unload() override;

  double ScaleWidth() const override;
  double ScaleHeight() const override;

  double TextHeight(std::u16string_view text) const override;
  double TextWidth(std::u16string_view text) const override;

  toolkit::Hdc Handle() override;

  HWND Window() const { return window_; }
  // Copies what every form drew since its last flush to its window: a
  // picture for the display.
  static void FlushAll();
  // Whether a form drew something since its last flush.
  static bool AnyPending();
  // Hides every form and lets go of the pointer (the error box must be
  // reachable).
  static void HideAll();

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void FontChanged() override;
  void PaintText(double x, double y, std::u16string_view text) override;
  void SurfaceChanged(int x, int y, int width, int height);
  void FlushChanges();
  void Paint();
  // The font of the print settings, made when first needed after a change.
  HFONT Font() const;

  toolkit::FormEvents& events_;
  toolkit::FormStyle style_;
  HWND window_ = nullptr;
  HWND owner_ = nullptr;  // the borderless form's, never shown
  std::unique_ptr<DibSurface> surface_;
  RECT pending_{};  // changed since the last flush; empty when right <= left
  mutable HFONT font_ = nullptr;
  HDC measure_ = nullptr;  // measures text before the surface has pixels
  bool activated_ = false;
  bool unloaded_ = false;
};

}  // namespace win32
