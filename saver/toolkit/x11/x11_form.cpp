/*
 * Drives one form's window through its life: creation or adoption, showing, taking input,
 * following the screen and unloading. Drawing goes to a surface whose changes are gathered as
 * damage, and Present copies the damaged rectangles to the window, so an exposed area is restored
 * without asking the program to draw again. Input arrives either as raw events passed on by the
 * event loop or as core events through Handle, and both end in the same handlers. A window adopted
 * from a host is never moved, mapped or destroyed here. Handlers may unload the form, so state is
 * set before they run and checked again afterwards.
 */
#include "toolkit/x11/x11_form.h"

#include <xcb/present.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "toolkit/x11/x11_backend.h"

namespace x11 {

namespace {

// The saver takes the keyboard and the pointer once its window is mapped;
// another client may hold either (a menu, a drag, a remote viewer), so a
// grab that fails is tried again for as long as the form is shown.
constexpr int kGrabAttempts = 100;
// The short wait follows each of the first 99 failed attempts, about two seconds in all. From the
// hundredth on, the form tries four times a second.
constexpr auto kGrabRetry = std::chrono::milliseconds(20);
constexpr auto kGrabRetryLater = std::chrono::milliseconds(250);

// Selected only without XInput 2. With it, the raw events already report the same input, and
// selecting both would report it twice.
constexpr std::uint32_t kCoreInput =
    XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_POINTER_MOTION;

}  // namespace

X11Form::X11Form(X11Platform& platform, toolkit::FormEvents& events,
                 const toolkit::FormStyle& style)
    : FormState(style.backColor),
      platform_(platform),
      events_(events),
      style_(style),
      surface_(std::make_unique<ServerSurface>(platform.Link())),
      covers_(platform.Monitors(), platform.Link()) {
  FontChanged();
  // Changes reported by the surface become damage here, so the drawing methods need not mark the
  // window themselves.
  surface_->onChange = [this](Rect r) { SurfaceChanged(r.x, r.y, r.width, r.height); };
  Connection& link = platform_.Link();
  xcb_connection_t* c = link.Xcb();
  // A daemon's window that is the root window is no window of a daemon's: a
  // saver drawn there and taking no input could not be ended. The saver
  // takes the screen as its own then, input and covers included.
  if (style_.host == link.Root()) {
    style_.host = 0;
    style_.takeAllInput = true;
    style_.coverScreens = true;
  }
  if (style_.host != 0) {
    hosted_ = true;
    window_ = static_cast<xcb_window_t>(style_.host);
    // Our own selection on the daemon's window, beside the daemon's: its size
    // and its end.
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_EXPOSURE;
    // The checked request brings an error back here rather than into the event queue, so a host
    // window that no longer exists is noticed at once.
    const auto cookie = xcb_change_window_attributes_checked(c, window_, XCB_CW_EVENT_MASK, &mask);
    Reply<xcb_generic_error_t> error(xcb_request_check(c, cookie), &std::free);
    Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window_), nullptr), &std::free);
    if (error || !geometry) {
      // Only noted for now, since the form is still being built. Show finds the mark and unloads
      // the form.
      gone_ = true;
    } else {
      // The origin is zero because drawing is relative to the window itself, whereas the reply's
      // position is relative to its parent.
      TakeGeometry({0, 0, geometry->width, geometry->height});
    }
  } else {
    // Without XInput 2 the input comes as the core events of our window,
    // which the grabs send there.
    const std::uint32_t input = link.XInputOpcode() < 0 ? kCoreInput : 0;
    // X allows no window without size, so it begins as one pixel. Move or FollowScreens gives it
    // its real rectangle.
    window_ = platform_.Monitors().MakeTopWindow(
        {0, 0, 1, 1}, BackColor(), XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY | input);
  }
  if (link.PresentOpcode() >= 0 && !gone_) {
    // The refreshes of the window's display, for the pace of its pictures.
    presentEvents_ = xcb_generate_id(c);
    xcb_present_select_input(c, presentEvents_, window_, XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY);
  }
  // The loop and the platform keep plain pointers to the form from here on, which the destructor
  // must take back.
  platform_.Loop().Register(window_, this);
  platform_.Add(this);
}

// The form leaves the platform's list, the pending grab and the loop's table before its window
// goes, so that none of them can call into a form half destroyed.
X11Form::~X11Form() {
  platform_.Remove(this);
  platform_.Loop().Cancel(grabToken_);
  platform_.Loop().Unregister(window_);
  xcb_connection_t* c = platform_.Link().Xcb();
  Ungrab();
  covers_.DestroyAll();
  if (!hosted_) {
    xcb_destroy_window(c, window_);
  } else if (!gone_) {
    // The window is the daemon's and stays.
    const std::uint32_t none = XCB_EVENT_MASK_NO_EVENT;
    xcb_change_window_attributes(c, window_, XCB_CW_EVENT_MASK, &none);
    if (presentEvents_ != 0) xcb_present_select_input(c, presentEvents_, window_, 0);
  }
  surface_.reset();
  xcb_flush(c);
}

// Positions come in twips, and with coverScreens they count from the primary monitor's corner. At
// 15 twips a pixel, a left of 1500 is 100, which on a monitor starting at 1920 becomes 2020. No
// Resize handler runs from here.
void X11Form::Move(double left, double top, double width, double height) {
  if (hosted_) return;
  const double perPixelX = platform_.TwipsPerPixelX();
  const double perPixelY = platform_.TwipsPerPixelY();
  Rect r{toolkit::TwipsToPixels(left, perPixelX), toolkit::TwipsToPixels(top, perPixelY),
         toolkit::TwipsToPixels(width, perPixelX), toolkit::TwipsToPixels(height, perPixelY)};
  if (style_.coverScreens) {
    const Rect primary = platform_.Monitors().Query().primary;
    r.x += primary.x;
    r.y += primary.y;
  }
  TakeGeometry(r);
}

// Returns true only when the size changed. A mere move reconfigures the window and keeps the
// picture; a new size starts the surface afresh in the back colour, so what was drawn is lost and
// the whole window becomes damage. Negative sizes count as zero.
bool X11Form::TakeGeometry(Rect r) {
  r.width = std::max(r.width, 0);
  r.height = std::max(r.height, 0);
  const bool resized = r.width != geometry_.width || r.height != geometry_.height;
  if (!hosted_ && !(r == geometry_)) platform_.Monitors().Configure(window_, r);
  geometry_ = r;
  if (!resized) return false;
  surface_->ResetOnServer(r.width, r.height, BackColor());
  damage_.Add({0, 0, r.width, r.height});
  return true;
}

// Used when the size changes from outside, so the program is told and can draw again on the
// emptied surface. After unloading, the geometry is not touched at all.
void X11Form::FollowGeometry(Rect r) {
  if (unloaded_ || !TakeGeometry(r)) return;
  toolkit::RunHandler([this] { events_.Resize(); });
}

// Maps the window and takes the input on the first call and again after Hide, but Activate runs
// once in the form's life.
void X11Form::Show() {
  if (unloaded_) return;
  if (gone_) {
    WindowGone();
    return;
  }
  xcb_connection_t* c = platform_.Link().Xcb();
  if (!mapped_) {
    mapped_ = true;
    if (!hosted_) {
      xcb_map_window(c, window_);
      platform_.Monitors().Raise(window_);
      if (style_.coverScreens) FollowScreens();
    }
    // The pixmap may hold a picture drawn before the window was mapped, so all of it is due for
    // copying.
    damage_.Add({0, 0, surface_->Width(), surface_->Height()});
    if (TakesInput()) {
      Grab();
      // A window that appears under a resting pointer is told where it
      // rests, so that the very first real movement counts as one.
      ReportPointer();
    }
    xcb_flush(c);
  }
  // The Resize and MouseMove handlers that may have run above can have unloaded the form, so this
  // is checked again.
  if (!activated_ && !unloaded_) {
    activated_ = true;
    events_.Activate();
  }
}

// Asks only for what is not yet held and, if either is still missing, schedules itself again.
// Called by Show and then by its own timer.
void X11Form::Grab() {
  grabToken_ = 0;
  if (!TakesInput()) return;
  Connection& link = platform_.Link();
  xcb_connection_t* c = link.Xcb();
  std::optional<xcb_grab_keyboard_cookie_t> keyboard;
  std::optional<xcb_grab_pointer_cookie_t> pointer;
  // Both requests are sent before either reply is read, so the two grabs cost one wait for the
  // server instead of two.
  if (!keyboardHeld_) {
    keyboard = xcb_grab_keyboard(c, 0, window_, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC,
                                 XCB_GRAB_MODE_ASYNC);
  }
  if (!pointerHeld_) {
    // With XInput 2 the grab asks for no events: it only keeps the pointer from other clients,
    // while the raw events report the input.
    const auto events = static_cast<std::uint16_t>(
        link.XInputOpcode() < 0 ? XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_POINTER_MOTION : 0);
    pointer = xcb_grab_pointer(c, 0, window_, events, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                               XCB_NONE, platform_.PointerCursor(), XCB_CURRENT_TIME);
  }
  if (keyboard) {
    Reply<xcb_grab_keyboard_reply_t> reply(xcb_grab_keyboard_reply(c, *keyboard, nullptr),
                                           &std::free);
    // A missing reply counts as a failed grab and is tried again like a refusal.
    keyboardHeld_ = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
  }
  if (pointer) {
    Reply<xcb_grab_pointer_reply_t> reply(xcb_grab_pointer_reply(c, *pointer, nullptr),
                                          &std::free);
    pointerHeld_ = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
  }
  if (keyboardHeld_ && pointerHeld_) return;
  // Meanwhile the raw events of the display tell the form of any input.
  ++grabAttempts_;
  const auto wait = grabAttempts_ < kGrabAttempts ? kGrabRetry : kGrabRetryLater;
  // The call holds this form, so Hide, Unload and the destructor cancel it by its token.
  grabToken_ = platform_.Loop().Later(Clock::now() + wait, [this] { Grab(); });
}

// Releases only what is held, so it may be called at any time, also twice in a row.
void X11Form::Ungrab() {
  platform_.Link().FlushVisible();
  xcb_connection_t* c = platform_.Link().Xcb();
  if (keyboardHeld_) xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
  if (pointerHeld_) xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
  keyboardHeld_ = false;
  pointerHeld_ = false;
}

// The place is asked of the server and made relative to the form: a pointer at 2020 over a form
// starting at 1920 is reported at 100. If the server gives no place, nothing is reported.
void X11Form::ReportPointer() {
  const auto at = platform_.Link().Pointer();
  if (!at) return;
  pointerReported_ = true;
  const double fx = at->first - geometry_.x;
  const double fy = at->second - geometry_.y;
  toolkit::RunHandler([&] { events_.MouseMove(0, 0, fx, fy); });
}

// The handler learns that a key went down, but not which one: both arguments are zero.
void X11Form::KeyPressed() {
  toolkit::RunHandler([this] { events_.KeyDown(0, 0); });
}

void X11Form::ButtonPressed(int xButton) {
  // Buttons 4 to 7 turn the wheel, which is no click.
  if (xButton >= 4 && xButton <= 7) return;
  // X numbers the buttons left 1, middle 2, right 3, while the handler takes 1, 4 and 2 for them.
  // Another button, such as 8, is passed as 0 but still counts as a press.
  const int ours = xButton == 1 ? 1 : xButton == 3 ? 2 : xButton == 2 ? 4 : 0;
  const auto at = platform_.Link().Pointer();
  // Unlike a movement, a click is reported even when the place is unknown, then at 0, 0.
  const double fx = at ? at->first - geometry_.x : 0;
  const double fy = at ? at->second - geometry_.y : 0;
  toolkit::RunHandler([&] { events_.MouseDown(ours, 0, fx, fy); });
}

void X11Form::PointerMoved() { ReportPointer(); }

// The covers are placed and the stacking restored before the form takes the primary monitor's
// rectangle, because that last step may run the Resize handler.
void X11Form::FollowScreens() {
  if (unloaded_ || !style_.coverScreens || hosted_) return;
  const MonitorLayout monitors = platform_.Monitors().Query();
  covers_.Follow(monitors);
  RaiseWindows();
  FollowGeometry(monitors.primary);
  xcb_flush(platform_.Link().Xcb());
}

void X11Form::RaiseWindows() {
  if (hosted_ || !Shown()) return;
  // The covers first: none is ever stacked over the form's window.
  covers_.Raise();
  platform_.Monitors().Raise(window_);
}

void X11Form::UpdateCursor() {
  if (hosted_) return;
  Connection& link = platform_.Link();
  const std::uint32_t cursor = platform_.PointerCursor();
  xcb_change_window_attributes(link.Xcb(), window_, XCB_CW_CURSOR, &cursor);
  covers_.SetCursor(cursor);
  // During a grab the pointer shows the grab's cursor rather than the window's, so that one has to
  // be changed too.
  if (pointerHeld_) xcb_change_active_pointer_grab(link.Xcb(), cursor, XCB_CURRENT_TIME, 0);
  link.FlushVisible();
}

// The surface and the handlers stay as they are. Clearing mapped_ lets a later Show map the window
// and take the input again.
void X11Form::Hide() {
  xcb_connection_t* c = platform_.Link().Xcb();
  platform_.Loop().Cancel(grabToken_);
  grabToken_ = 0;
  Ungrab();
  if (!hosted_) xcb_unmap_window(c, window_);
  covers_.Unmap();
  mapped_ = false;
  xcb_flush(c);
}

void X11Form::SetTopmost() { RaiseWindows(); }

// The mark is set first, so a call made from within the Unload handler returns at once and the
// handler runs only once. Input is given back and the windows are taken down before the program's
// handler starts, however long it takes.
void X11Form::Unload() {
  if (unloaded_) return;
  unloaded_ = true;
  xcb_connection_t* c = platform_.Link().Xcb();
  platform_.Loop().Cancel(grabToken_);
  grabToken_ = 0;
  Ungrab();
  if (!gone_ && !hosted_) xcb_unmap_window(c, window_);
  covers_.Unmap();
  xcb_flush(c);
  events_.Unload();
}

// May be reached more than once for the same window, through a destroy notice, a request error or
// Show; Unload acts on the first only.
void X11Form::WindowGone() {
  gone_ = true;
  toolkit::RunHandler([this] { Unload(); });
}

void X11Form::Handle(const xcb_generic_event_t* event) {
  switch (event->response_type & 0x7f) {
    case XCB_EXPOSE: {
      const auto* e = reinterpret_cast<const xcb_expose_event_t*>(event);
      // The pixmap still holds the picture, so an exposed area only has to be copied again at the
      // next Present.
      damage_.Add({e->x, e->y, e->width, e->height});
      break;
    }
    case XCB_CONFIGURE_NOTIFY: {
      const auto* e = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
      // Only a host's window changes size on its own account. Our window gets its rectangle from
      // TakeGeometry, which has already recorded it.
      if (hosted_ && e->window == window_) FollowGeometry({0, 0, e->width, e->height});
      break;
    }
    case XCB_DESTROY_NOTIFY: {
      const auto* e = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
      if (e->window == window_) WindowGone();
      break;
    }
    case XCB_UNMAP_NOTIFY: {
      // Another client unmapped our window: it is shown again, since the
      // saver ends only by input.
      const auto* e = reinterpret_cast<const xcb_unmap_notify_event_t*>(event);
      // Our own Hide and Unload cause this notice as well, so Shown is asked first, lest they be
      // undone.
      if (!hosted_ && e->window == window_ && Shown()) {
        xcb_map_window(platform_.Link().Xcb(), window_);
        platform_.Link().FlushVisible();
      }
      break;
    }
    case XCB_KEY_PRESS:
      if (TakesInput()) KeyPressed();
      break;
    case XCB_BUTTON_PRESS:
      if (TakesInput()) {
        ButtonPressed(reinterpret_cast<const xcb_button_press_event_t*>(event)->detail);
      }
      break;
    case XCB_MOTION_NOTIFY:
      // Only without XInput 2; a pointer the server moves makes these too.
      if (TakesInput()) PointerMoved();
      break;
    default:
      break;
  }
}

// Queues the copies without flushing and returns whether there were any, leaving the sending to
// the caller. Damage found while the form is not shown is kept for later, since it is taken only
// after that check.
bool X11Form::Present() {
  if (damage_.Empty()) return false;
  if (!Shown() || gone_) return false;
  const std::vector<Rect> rects = damage_.Take();
  const xcb_pixmap_t pixmap = surface_->Pixmap();
  if (pixmap == 0) return false;
  Connection& link = platform_.Link();
  bool sent = false;
  for (Rect r : rects) {
    // Damage may reach past the surface, for instance after it shrank, and is cut to what the
    // pixmap holds.
    r = Clip(r, surface_->Width(), surface_->Height());
    if (r.Empty()) continue;
    xcb_copy_area(link.Xcb(), pixmap, window_, link.WindowGc(), static_cast<std::int16_t>(r.x),
                  static_cast<std::int16_t>(r.y), static_cast<std::int16_t>(r.x),
                  static_cast<std::int16_t>(r.y), static_cast<std::uint16_t>(r.width),
                  static_cast<std::uint16_t>(r.height));
    sent = true;
  }
  return sent;
}

void X11Form::DropClientPixels() { surface_->DropClient(); }

double X11Form::ScaleWidth() const { return surface_->Width(); }
double X11Form::ScaleHeight() const { return surface_->Height(); }

void X11Form::FillSurface(toolkit::Color color) {
  surface_->FillOnServer({0, 0, surface_->Width(), surface_->Height()}, color);
}

void X11Form::FontChanged() { text_.Set(TextFont().name, TextFont().points, TextFont().bold); }
double X11Form::TextHeight(std::u16string_view) const { return text_.Height(); }
double X11Form::TextWidth(std::u16string_view text) const { return text_.Width(text); }

// Has two ways: with the pixels held in memory it draws there and reports the box touched;
// otherwise it fetches, draws and returns a small patch.
void X11Form::PaintText(double x, double y, std::u16string_view text) {
  if (surface_->ClientHeld()) {
    const toolkit::TextBox drawn = text_.Draw(*surface_, x, y, text, ForeColor());
    if (drawn.width > 0 && drawn.height > 0) {
      surface_->Changed(drawn.x, drawn.y, drawn.width, drawn.height);
    }
    return;
  }
  // Only the text's rectangle comes down, is drawn on and goes up again:
  // the form keeps no copy of its pixels.
  Rect r{static_cast<int>(std::floor(x)) - 1, static_cast<int>(std::floor(y)),
         static_cast<int>(text_.Width(text)) + 4, static_cast<int>(text_.Height()) + 2};
  // The rectangle is a little wider than the text, for glyphs that lean out of it. Text at x 10.6
  // and 50.2 wide takes 54 pixels from 9, so it covers 9 to 62.
  r = Clip(r, surface_->Width(), surface_->Height());
  if (r.Empty()) return;
  const std::vector<std::uint32_t> under = surface_->Read(r);
  // Without the pixels underneath, the glyph edges could not be blended, so the text is left out
  // when the read falls short.
  if (under.size() != static_cast<std::size_t>(r.width) * r.height) return;
  toolkit::Surface patch;
  patch.Reset(r.width, r.height, toolkit::kBlack);
  std::copy(under.begin(), under.end(), patch.Bits());
  // The offset keeps the fraction of the position: 10.6 in a patch starting at 9 is drawn at 1.6,
  // just as it would fall on the whole surface.
  if (text_.Draw(patch, x - r.x, y - r.y, text, ForeColor()).width > 0) {
    surface_->Write(r, patch.Bits());
  }
}

void X11Form::DrawSolidLine(int x1, int y1, int x2, int y2, toolkit::Color color) {
  if (x1 != x2 && y1 != y2) {
    toolkit::DrawLine(*surface_, x1, y1, x2, y2, color);
    return;
  }
  // The puzzle's grid: a fill on the server, both ends included.
  const int left = std::min(x1, x2);
  const int top = std::min(y1, y2);
  surface_->FillOnServer({left, top, std::max(x1, x2) - left + 1, std::max(y1, y2) - top + 1},
                         color);
}

// The form keeps ownership, so the pointer must not be used after the form is destroyed.
toolkit::Hdc X11Form::Handle() { return surface_.get(); }

void X11Form::SurfaceChanged(int x, int y, int width, int height) {
  damage_.Add({x, y, width, height});
}

}  // namespace x11
