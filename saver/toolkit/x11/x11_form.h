// A form of the X11 backend: a window of its own (override-redirect, over
// the primary monitor, the others covered black) or a daemon's window drawn
// straight into. Its contents live on the server, in a pixmap of the
// window's size; a yield copies the rectangles that changed to the window.
#pragma once

#include <xcb/xcb.h>

#include <memory>
#include <vector>

#include "toolkit/font_text.h"
#include "toolkit/form_state.h"
#include "toolkit/x11/x11_events.h"
#include "toolkit/x11/x11_screens.h"
#include "toolkit/x11/x11_surface.h"

namespace x11 {

class X11Platform;

class X11Form : public toolkit::FormState, public WindowOwner {
 public:
  X11Form(X11Platform& platform, toolkit::FormEvents& events, const toolkit::FormStyle& style);
  ~X11Form() override;

  void Move(double left, double top, double width, double height) override;
  void Show() override;
  void SetTopmost() override;
  void Unload() override;
  double ScaleWidth() const override;
  double ScaleHeight() const override;
  double TextHeight(std::u16string_view text) const override;
  double TextWidth(std::u16string_view text) const override;
  toolkit::Hdc Handle() override;

  void Handle(const xcb_generic_event_t* event) override;

  // Sends what changed to the window; true when something was sent.
  bool Present();
  bool HasDamage() const { return !damage_.Empty(); }
  xcb_window_t Window() const { return window_; }
  // Lets the client's copy of the pixels go (the event loop sleeps).
  void DropClientPixels();
  bool Shown() const { return mapped_ && !unloaded_; }
  // Input seen on the display while the form takes it.
  bool TakesInput() const { return Shown() && style_.takeAllInput && !hosted_; }
  void KeyPressed();
  void ButtonPressed(int xButton);
  void PointerMoved();
  // The monitors changed: the form and its covers follow.
  void FollowScreens();
  // The host's window or our own went.
  void WindowGone();
  void RaiseWindows();
  // Stops asking for input and unmaps every window (an error box shows).
  void Hide();
  void UpdateCursor();

 private:
  void FontChanged() override;
  void PaintText(double x, double y, std::u16string_view text) override;
  void FillSurface(toolkit::Color color) override;
  void DrawSolidLine(int x1, int y1, int x2, int y2, toolkit::Color color) override;
  void SurfaceChanged(int x, int y, int width, int height);
  // Takes the place and size; a new size makes the surface anew in the back
  // colour. True when the size changed.
  bool TakeGeometry(Rect geometry);
  void FollowGeometry(Rect geometry);
  void Grab();
  void Ungrab();
  void ReportPointer();

  X11Platform& platform_;
  toolkit::FormEvents& events_;
  toolkit::FormStyle style_;
  bool hosted_ = false;
  xcb_window_t window_ = 0;
  Rect geometry_;  // on the screen; a hosted form's origin is 0, 0
  std::unique_ptr<ServerSurface> surface_;
  Damage damage_;
  Covers covers_;
  mutable toolkit::FontText text_;
  bool mapped_ = false;
  bool activated_ = false;
  bool unloaded_ = false;
  bool gone_ = false;
  bool keyboardHeld_ = false;
  bool pointerHeld_ = false;
  bool pointerReported_ = false;
  int grabAttempts_ = 0;
  int grabToken_ = 0;
  std::uint32_t presentEvents_ = 0;  // the Present extension's selection
};

}  // namespace x11
