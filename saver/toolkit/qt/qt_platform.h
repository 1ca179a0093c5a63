// The forms layer on Qt Widgets: the backend of the dialogs, and of the saver
// only where no native backend serves (saver/backends.h).
#pragma once

#include <functional>
#include <memory>

#include "toolkit/toolkit.h"

class QApplication;
class QString;

class QtPlatform : public toolkit::Platform {
 public:
  QtPlatform(int& argc, char** argv);
  ~QtPlatform() override;

  std::unique_ptr<toolkit::Form> CreateForm(toolkit::FormEvents& events,
                                            const toolkit::FormStyle& style) override;
  std::unique_ptr<toolkit::PictureBox> CreatePictureBox(
      const toolkit::PictureSource& source) override;
  std::unique_ptr<toolkit::Timer> CreateTimer(std::function<void()> onTick) override;

  void ProcessPendingEvents() override;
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
  // No window of another program's is ever one to draw into here (the
  // Platform's defaults): a daemon's window is an X window, which the native
  // X11 backend serves, and a saver asked for one through Qt ends with
  // status 2 and a line rather than cover the screen with input the daemon
  // expects to keep.

 private:
  // The event loop is about to sleep: the painting and the idle work.
  void BeforeSleep();

  std::unique_ptr<QApplication> app_;
  bool pointerHidden_ = false;
  // On a display, from a frame's yield until the event loop next sleeps
  // (outside a frame's own wait), an animation is drawing its frames: the
  // drawing of ordinary yields waits for the frame's end, so that every
  // picture shown is whole.
  bool inFrames_ = false;
  bool awaitingFrame_ = false;
};

// The Qt resource of a built-in picture (saver/resources/pictures.qrc), for
// the dialogs' images too; empty for Picture::kNone.
QString QtPictureResource(toolkit::Picture picture);

// The faces the forms were laid out with, which Linux lacks, stand for the
// Arial-metric Liberation Sans, which keeps the captions' proportions. The
// backend installs them when it is made.
void InstallFontSubstitutions();
