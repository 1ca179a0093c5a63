// The forms layer on Win32: the desktop backend of Tezsaver.scr. Its event
// loop waits on the window messages and the forms' timers together; a yield
// is a PeekMessage loop over what is pending.
#pragma once

#include <memory>

#include "toolkit/toolkit.h"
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
  std::unique_ptr<toolkit::Timer> CreateTimer(std::function<void()> onTick) override;

  void ProcessPendingEvents() override;
  // A frame's yield: what is drawn goes to the window, then the next frame
  // waits for the display's next refresh, messages handled meanwhile.
  void ProcessFrameEvents() override;
  int RunEventLoop() override;
  void QuitEventLoop(int status) override;
  void WaitForEvents(toolkit::TimePoint until) override;
  void SetPointerHidden(bool hidden) override;

  double ScreenWidthTwips() const override;
  double ScreenHeightTwips() const override;
  double TwipsPerPixelX() const override;
  double TwipsPerPixelY() const override;

  void ShowError(std::u16string_view title, std::u16string_view message) override;

 private:
  // Dispatches every message waiting; a WM_QUIT among them ends the loop.
  void DispatchPending();
  // Runs the timers whose interval is up.
  void FireDueTimers();

  bool quit_ = false;
  int quitStatus_ = 0;
  bool pointerHidden_ = false;
  // The frames' pace: a timer to wait on, and when the display takes the
  // next picture (performance counter; 0 before the first frame).
  HANDLE frameTimer_ = nullptr;
  LONGLONG nextFrame_ = 0;
};

}  // namespace win32
