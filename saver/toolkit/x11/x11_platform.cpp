/*
 * Ties one X connection to the monitors, the presenter and the event loop, and hands out the forms
 * and picture boxes that draw through them. A wait first lets the presenter send a picture that is
 * due and drop client pixels, then runs the loop until the given time. Whether the pointer is
 * hidden is one flag here, shared by every window through PointerCursor. The factory at the end
 * opens the connection, and builds a platform only when that succeeds.
 */
#include "toolkit/x11/x11_platform.h"

#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "toolkit/x11/x11_backend.h"
#include "toolkit/x11/x11_form.h"
#include "toolkit/x11/x11_picture_box.h"

namespace x11 {

X11Platform::X11Platform(std::unique_ptr<Connection> link)
    : link_(std::move(link)), monitors_(*this), pacing_(*this), loop_(*this) {
  link_->SelectRootEvents();
  // A first guess at the period; the presenter replaces it once the display's own notices measure
  // a better one.
  pacing_.SetPeriod(monitors_.RefreshInterval());
  xcb_flush(link_->Xcb());
  loop_.CatchSignals();
}

X11Platform::~X11Platform() {
  loop_.ReleaseSignals();
  if (pointerHidden_) SetPointerHidden(false);
}

std::unique_ptr<toolkit::Form> X11Platform::CreateForm(toolkit::FormEvents& events,
                                                       const toolkit::FormStyle& style) {
  return std::make_unique<X11Form>(*this, events, style);
}

std::unique_ptr<toolkit::PictureBox> X11Platform::CreatePictureBox(
    const toolkit::PictureSource& source) {
  return std::make_unique<X11PictureBox>(*this, source);
}

void X11Platform::WaitForEvents(toolkit::TimePoint until) {
  pacing_.BeforeSleep();
  loop_.Round(until);
}

std::uint32_t X11Platform::PointerCursor() const {
  return pointerHidden_ ? link_->BlankCursor() : static_cast<std::uint32_t>(XCB_CURSOR_NONE);
}

void X11Platform::SetPointerHidden(bool hidden) {
  if (hidden == pointerHidden_) return;
  // Set before the forms are told, because PointerCursor answers from this flag.
  pointerHidden_ = hidden;
  for (X11Form* form : forms_) form->UpdateCursor();
  xcb_flush(link_->Xcb());
}

double X11Platform::ScreenWidthTwips() const {
  return monitors_.Query().primary.width * TwipsPerPixelX();
}

double X11Platform::ScreenHeightTwips() const {
  return monitors_.Query().primary.height * TwipsPerPixelY();
}


void X11Platform::ShowError(std::u16string_view title, std::u16string_view message) {
  // The saver's window covers the screen and holds the input: none of that
  // may keep the user from the box.
  for (X11Form* form : forms_) form->Hide();
  // Comes after the forms are hidden and before the box opens, so that the user has a pointer to
  // answer it with.
  if (pointerHidden_) SetPointerHidden(false);
  ShowErrorBox(*link_, monitors_.Query().primary, title, message);
}

}  // namespace x11

std::unique_ptr<toolkit::Platform> CreateX11Platform(int&, char**, std::string* reason,
                                                     bool* answers) {
  std::string why;
  bool answered = false;
  std::unique_ptr<x11::Connection> link = x11::Connection::Open(why, answered);
  // The two outputs are optional and written only on failure; on success both keep what the caller
  // put there.
  if (!link) {
    if (reason != nullptr) *reason = why;
    if (answers != nullptr) *answers = answered;
    return nullptr;
  }
#if defined(__GLIBC__)
  // Large blocks (the pictures' pixels) always get their own mapping, so
  // that a picture given back returns its memory to the system.
  if (std::getenv("MALLOC_MMAP_THRESHOLD_") == nullptr) mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
  return std::make_unique<x11::X11Platform>(std::move(link));
}
