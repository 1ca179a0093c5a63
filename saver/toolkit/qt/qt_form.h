// A form of the forms layer: a top-level window that shows the pixels of its
// drawing surface, one surface pixel to one device pixel; the platform paints
// what changed into the window's backing store and hands it to the window
// system, a picture a refresh.
// Qt serves the saver only where no native backend does: its form is a plain
// window over the primary screen that ends on Qt's own input events. It draws
// into no other program's window and covers no other screen; what a native
// backend does among other clients of a display is no part of it. Its place
// (the primary screen it follows, the input it asks for, the window's end)
// is in qt_form_window.cpp.
#pragma once

#include <QFont>
#include <QRegion>
#include <QWindow>
#include <cstdint>
#include <memory>

#include "toolkit/form_state.h"
#include "toolkit/qt/qt_frame_clock.h"
#include "toolkit/toolkit.h"

class QBackingStore;
class QImage;

class QtForm : public QWindow, public toolkit::FormState {
  Q_OBJECT

 public:
  QtForm(toolkit::FormEvents& events, const toolkit::FormStyle& style);
  ~QtForm() override;

  void Move(double left, double top, double width, double height) override;
  void Show() override;
  void SetTopmost() override;
  void Unload() override;

  double ScaleWidth() const override;
  double ScaleHeight() const override;

  double TextHeight(std::u16string_view text) const override;
  double TextWidth(std::u16string_view text) const override;

  toolkit::Hdc Handle() override;

  using TimePoint = QtFrameClock::Clock::time_point;
  // Hands what every form drew since its last flush to the window system.
  static void FlushAll();
  // The same for the forms whose display may take another picture then: one
  // picture a refresh.
  static void FlushDue(TimePoint now);
  // Whether a form drew something it has not handed over yet.
  static bool AnyPending();
  // When the displays of the forms that have something to hand over may
  // take it.
  static TimePoint DisplaysFree();
  // When the displays will have taken every picture handed over so far.
  static TimePoint DisplaysTaken();
  // The earliest time a picture drawn from now on can go to the displays
  // without sharing a refresh with the one before it (one not yet handed
  // over counted); now when no display paces a form.
  static TimePoint NextRefresh(TimePoint now);
  // Whether forms are shown and none of them can be seen: Qt has them all
  // unexposed (minimised, unmapped, or on Wayland a compositor that has
  // stopped drawing them, an output powered off among the reasons).
  static bool ShownButUnseen();
  // Hides every form (the error box must be reachable).
  static void HideAll();
  // Unloads every form that is shown, as when its window closes; false when
  // none is.
  static bool UnloadAll();
  // A copy of the image the window hands to the window system, in device
  // pixels; null before the form is first shown.
  QImage WindowImage() const;

 protected:
  void exposeEvent(QExposeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  class FormSurface;

  void FontChanged() override;
  void PaintText(double x, double y, std::u16string_view text) override;
  void SurfaceChanged(int x, int y, int width, int height);
  void FlushChanges();
  // Copies the device-pixel region to the screen, through the backing store.
  void Present(const QRegion& region);
  // Sizes the backing store to the window; the next flush paints it whole.
  void AttachToStore();
  double PixelRatio() const;
  // The surface's pixels as an image in device pixels, at the screen's
  // logical resolution taken as a resolution of device pixels: a point size
  // comes out in as many pixels as on a screen without a scale factor, so
  // the text keeps its pixel size as everything else the saver draws does,
  // whatever the desktop's scale.
  QImage DrawingImage();
  void GrabInput(int attempt);
  void ReleaseInput();

  // Takes the place and size (logical pixels); a new device size makes the
  // surface anew, filled with the back colour. True when the size changed.
  bool TakeGeometry(const QRect& geometry);

  // In qt_form_window.cpp:
  // A place that the form follows (its screen): taken, and a new
  // size told to the owner.
  void FollowGeometry(const QRect& geometry);
  // Over the primary screen, whichever it is and whatever its size.
  void FollowScreens();
  // On X: the window's end, which Qt does not notice when another client
  // destroys the window.
  void WatchWindow();
  void WindowGone();
  // Where the pointer is, as a mouse move of the form.
  void ReportPointer();

  toolkit::FormEvents& events_;
  toolkit::FormStyle style_;
  std::unique_ptr<QBackingStore> store_;
  std::unique_ptr<FormSurface> surface_;
  QRegion pending_;  // device pixels changed since the last flush
  QFont font_;
  bool activated_ = false;
  bool unloaded_ = false;
  bool moveSeen_ = false;
  // Qt's Wayland platform: its store's rules (qt_form.cpp, Show).
  bool onWayland_ = false;
  // The store may be painted: it has its image (qt_form.cpp, Show).
  bool storeReady_ = false;

  std::uint32_t watched_ = 0;  // the X window watched for its end
  QtFrameClock frames_;
};
