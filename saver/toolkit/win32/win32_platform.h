// The forms layer on Win32: the desktop backend of Tezsaver.scr. It gives
// the tick clock a wait on the window messages until a time (on a waitable
// timer, high-resolution where the system has one), the display's refreshes
// and whether it is lit (win32_display.h); a yield is a PeekMessage loop
// over what is pending.
#pragma once

#include <memory>

#include "toolkit/toolkit.h"
#include "toolkit/win32/win32_display.h"
#include "toolkit/win32/win32_gdi.h"

namespace win32 {

class Win32Platform : public toolkit::Platform {
 public:
  Win32Platform();
  ~Win32Platform() override;

  std::unique_ptr<toolkit::Form> CreateForm(toolkit::FormEvents& events,
                                            const toolkit::FormStyle& style) override;
  std::unique_ptr<toolkit::PictureBox> CreatePictureBox(
      const toolkit::PictureSource& source) override;

  void ProcessPendingEvents() override;
  // A frame's yield: what is drawn goes to the windows at the refresh after
  // the last picture's, and the yield returns once the display has taken
  // it, messages handled meanwhile.
  void ProcessFrameEvents() override;
  void WaitForEvents(toolkit::TimePoint until) override;
  toolkit::TimePoint NextRefresh() override;
  bool OutputsLit() override;
  toolkit::TimePoint Now() const override { return CounterNow(); }
  void SetPointerHidden(bool hidden) override;

  double ScreenWidthTwips() const override;
  double ScreenHeightTwips() const override;
  double TwipsPerPixelX() const override;
  double TwipsPerPixelY() const override;

  void ShowError(std::u16string_view title, std::u16string_view message) override;

  // The window the system tells of the display's power; null until the
  // first form is made.
  HWND DisplayPowerWindow() const { return power_ ? power_->Window() : nullptr; }
  RefreshTiming& Refreshes() { return refreshes_; }

 private:
  // Dispatches every message waiting; a WM_QUIT among them ends the loop.
  void DispatchPending();
  // Waits until the time or the next message, then dispatches what came.
  void WaitOnce(toolkit::TimePoint until);
  // Waits, messages handled, until the time, the end of the program, or
  // the display going dark.
  void WaitUntil(toolkit::TimePoint until);
  // What the forms drew goes to their windows, when the display may take
  // another picture.
  void PresentIfDue();
  void Present();

  bool pointerHidden_ = false;
  HANDLE deadline_ = nullptr;  // the waits' timer
  RefreshTiming refreshes_;
  std::unique_ptr<DisplayPower> power_;
  // The refresh that shows the last picture: the display takes no other
  // before it.
  toolkit::TimePoint slot_{};
};

}  // namespace win32
