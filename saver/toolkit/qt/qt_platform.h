// The forms layer on Qt Widgets: the backend of the dialogs, and of the saver
// only where no native backend serves (saver/backends.h). It gives the tick
// clock a wait on Qt's events until a time (processEvents, bounded by a timer
// of its own), the refreshes of the forms' screens (qt_frame_clock.h), and
// whether a form can be seen: Qt tells nothing of a display's power, but its
// Wayland platform unexposes a window whose frame callbacks stop coming.
#pragma once

#include <memory>

#include "toolkit/toolkit.h"

class QApplication;
class QString;
class QTimer;

class QtPlatform : public toolkit::Platform {
 public:
  QtPlatform(int& argc, char** argv);
  ~QtPlatform() override;

  std::unique_ptr<toolkit::Form> CreateForm(toolkit::FormEvents& events,
                                            const toolkit::FormStyle& style) override;
  std::unique_ptr<toolkit::PictureBox> CreatePictureBox(
      const toolkit::PictureSource& source) override;

  void ProcessPendingEvents() override;
  // A frame's yield: what is drawn goes to the window system at the refresh
  // after the last picture's, and the yield returns once the display has
  // taken it, events handled meanwhile.
  void ProcessFrameEvents() override;
  void WaitForEvents(toolkit::TimePoint until) override;
  toolkit::TimePoint NextRefresh() override;
  bool OutputsLit() override;
  void SetPointerHidden(bool hidden) override;

  double ScreenWidthTwips() const override;
  double ScreenHeightTwips() const override;
  double TwipsPerPixelX() const override;
  double TwipsPerPixelY() const override;

  void ShowError(std::u16string_view title, std::u16string_view message) override;
  // No window of another program's is ever one to draw into here (the
  // Platform's defaults): a daemon's window is an X window, which the native
  // X11 backend serves, and a saver asked for one through Qt ends with
  // status 2 and a line rather than cover the screen with input the daemon
  // expects to keep.

 private:
  // Waits for the next events, or until the time (kNever: no time), and
  // handles what came.
  void WaitOnce(toolkit::TimePoint until);
  // The same until the time, the end of the program, or no form seen.
  void WaitUntil(toolkit::TimePoint until);
  // What the forms drew goes to the window system, where the display may
  // take another picture.
  void PresentIfDue();

  std::unique_ptr<QApplication> app_;
  std::unique_ptr<QTimer> wake_;  // ends a wait at its time
  bool pointerHidden_ = false;
  // On a display, from a frame's yield until the event loop next waits, an
  // animation is drawing its frames: ordinary yields hand nothing over, so
  // that every picture shown is whole.
  bool inFrames_ = false;
};

// The Qt resource of a built-in picture (saver/resources/pictures.qrc), for
// the dialogs' images too; empty for Picture::kNone.
QString QtPictureResource(toolkit::Picture picture);

// The faces the forms were laid out with, which Linux lacks, stand for the
// Arial-metric Liberation Sans, which keeps the captions' proportions. The
// backend installs them when it is made.
void InstallFontSubstitutions();
