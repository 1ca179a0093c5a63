#include "toolkit/x11/x11_events.h"

#include <poll.h>
#include <xcb/xinput.h>

#include <algorithm>

#include "toolkit/end_signals.h"
#include "toolkit/x11/x11_backend.h"
#include "toolkit/x11/x11_form.h"

namespace x11 {

namespace {

constexpr std::uint8_t kBadWindow = 3;

}  // namespace

EventLoop::~EventLoop() { ReleaseSignals(); }

void EventLoop::CatchSignals() { endSignals_ = toolkit::system::CatchEndSignals(); }

void EventLoop::ReleaseSignals() {
  if (endSignals_ < 0) return;
  toolkit::system::ReleaseEndSignals();
  endSignals_ = -1;
}

int EventLoop::Later(Clock::time_point at, std::function<void()> f) {
  const int token = nextToken_++;
  later_.push_back({token, at, std::move(f)});
  return token;
}

void EventLoop::Cancel(int token) {
  if (token == 0) return;
  std::erase_if(later_, [token](const Pending& p) { return p.token == token; });
}

void EventLoop::Register(xcb_window_t window, WindowOwner* owner) {
  windows_.emplace_back(window, owner);
}

void EventLoop::Unregister(xcb_window_t window) {
  std::erase_if(windows_, [window](const auto& w) { return w.first == window; });
}

bool EventLoop::Registered(xcb_window_t window) const {
  return std::any_of(windows_.begin(), windows_.end(),
                     [window](const auto& w) { return w.first == window; });
}

std::optional<Clock::time_point> EventLoop::NextDeadline() const {
  std::optional<Clock::time_point> next;
  const auto consider = [&next](Clock::time_point t) {
    if (!next || t < *next) next = t;
  };
  for (const Pending& p : later_) consider(p.at);
  if (const auto picture = platform_.Pacing().PictureDue()) consider(*picture);
  if (const auto power = platform_.Pacing().PowerCheckDue()) consider(*power);
  return next;
}

void EventLoop::RunDue() {
  const Clock::time_point now = Clock::now();
  for (std::size_t i = 0; i < later_.size();) {
    if (later_[i].at <= now) {
      std::function<void()> f = std::move(later_[i].f);
      later_.erase(later_.begin() + static_cast<std::ptrdiff_t>(i));
      toolkit::RunHandler(f);
      if (toolkit::ProgramHasEnded()) return;
    } else {
      ++i;
    }
  }
}

void EventLoop::Round(std::optional<Clock::time_point> sleepUntil) {
  Connection& link = platform_.Link();
  xcb_connection_t* connection = link.Xcb();
  if (xcb_connection_has_error(connection)) link.Lost();
  xcb_generic_event_t* event = xcb_poll_for_queued_event(connection);
  // The socket and the signals' pipe are read when poll finds them ready;
  // a yield, which does not sleep, looks at them at most every 2 ms, since
  // a tick yields several times in a row and each look is a system call.
  bool readSocket = event != nullptr;
  bool readSignals = false;
  const Clock::time_point now = Clock::now();
  if (event == nullptr && sleepUntil) {
    // What was drawn on the pixmaps goes with the next present; everything
    // else that shows has been sent already (see FlushVisible), so the
    // server wakes once a picture, not once a tick.
    if (link.TakeFlushWanted()) xcb_flush(connection);
    std::optional<Clock::time_point> until = *sleepUntil;
    if (const auto due = NextDeadline(); due && *due < *until) until = due;
    int timeout = -1;
    if (*until != Clock::time_point::max()) {
      const auto left = *until - now;
      // Rounded up: poll counts whole milliseconds and must not wake early
      // and spin.
      timeout = left <= Clock::duration::zero()
                    ? 0
                    : static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
    }
    pollfd fds[2] = {{xcb_get_file_descriptor(connection), POLLIN, 0},
                     {endSignals_, POLLIN, 0}};
    poll(fds, endSignals_ >= 0 ? 2 : 1, timeout);
    readSocket = fds[0].revents != 0;
    readSignals = fds[1].revents != 0;
    // Both were looked at just now: the yields of a tick that follows need
    // not look again at once.
    lastLook_ = Clock::now();
  } else if (!sleepUntil && now - lastLook_ >= std::chrono::milliseconds(2)) {
    lastLook_ = now;
    readSocket = true;
    readSignals = true;
  }
  if (readSignals) TakeSignals();
  if (event == nullptr && readSocket) event = xcb_poll_for_event(connection);
  while (event != nullptr) {
    Reply<xcb_generic_event_t> owned(event, &std::free);
    Dispatch(event);
    if (toolkit::ProgramHasEnded()) return;
    event = readSocket ? xcb_poll_for_event(connection) : xcb_poll_for_queued_event(connection);
  }
  if (xcb_connection_has_error(connection)) link.Lost();
  RunDue();
}

void EventLoop::TakeSignals() {
  toolkit::system::TakeEndSignals([this] {
    bool any = false;
    const std::vector<X11Form*>& forms = platform_.Forms();
    for (X11Form* form : std::vector<X11Form*>(forms)) {
      if (std::find(forms.begin(), forms.end(), form) == forms.end()) continue;
      if (!form->Shown()) continue;
      any = true;
      toolkit::RunHandler([form] { form->Unload(); });
    }
    return any;
  });
}

void EventLoop::HandleEventsUntil(Clock::time_point until) {
  for (;;) {
    if (Clock::now() >= until || toolkit::ProgramHasEnded()) return;
    Round(until);
  }
}

void EventLoop::DispatchInput(const xcb_ge_generic_event_t* generic) {
  const std::vector<X11Form*>& forms = platform_.Forms();
  for (X11Form* form : std::vector<X11Form*>(forms)) {
    if (std::find(forms.begin(), forms.end(), form) == forms.end()) continue;
    if (!form->TakesInput()) continue;
    if (generic->event_type == XCB_INPUT_RAW_KEY_PRESS) {
      form->KeyPressed();
    } else if (generic->event_type == XCB_INPUT_RAW_BUTTON_PRESS) {
      form->ButtonPressed(static_cast<int>(
          reinterpret_cast<const xcb_input_raw_button_press_event_t*>(generic)->detail));
    } else if (generic->event_type == XCB_INPUT_RAW_MOTION) {
      form->PointerMoved();
    }
    if (toolkit::ProgramHasEnded()) return;
  }
}

void EventLoop::Dispatch(const xcb_generic_event_t* event) {
  const int type = event->response_type & 0x7f;
  if (type == 0) {
    // A request on a window that went in the meantime (the daemon's).
    const auto* error = reinterpret_cast<const xcb_generic_error_t*>(event);
    if (error->error_code != kBadWindow) return;
    const std::vector<X11Form*>& forms = platform_.Forms();
    for (X11Form* form : std::vector<X11Form*>(forms)) {
      if (std::find(forms.begin(), forms.end(), form) == forms.end()) continue;
      for (const auto& w : windows_) {
        if (w.first == error->resource_id && w.second == form) form->WindowGone();
      }
    }
    return;
  }
  if (type == XCB_GE_GENERIC) {
    const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
    if (platform_.Pacing().TakeNotice(generic)) return;
    const int xinput = platform_.Link().XInputOpcode();
    if (xinput >= 0 && generic->extension == xinput) DispatchInput(generic);
    return;
  }
  if (platform_.Monitors().TakeRandrEvent(event)) return;
  // Events about windows: a child of the root's (another client's window
  // mapped or raised over ours), or one of ours.
  xcb_window_t about = 0;
  xcb_window_t parent = 0;
  switch (type) {
    case XCB_MAP_NOTIFY: {
      const auto* e = reinterpret_cast<const xcb_map_notify_event_t*>(event);
      about = e->window;
      parent = e->event;
      break;
    }
    case XCB_CONFIGURE_NOTIFY: {
      const auto* e = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
      about = e->window;
      parent = e->event;
      break;
    }
    case XCB_EXPOSE:
      about = reinterpret_cast<const xcb_expose_event_t*>(event)->window;
      break;
    case XCB_KEY_PRESS:
    case XCB_BUTTON_PRESS:
    case XCB_MOTION_NOTIFY:
      // Core input, without XInput 2: the grab sends it to the form's window.
      about = reinterpret_cast<const xcb_key_press_event_t*>(event)->event;
      break;
    case XCB_DESTROY_NOTIFY: {
      const auto* e = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
      about = e->window;
      parent = e->event;
      break;
    }
    case XCB_UNMAP_NOTIFY: {
      const auto* e = reinterpret_cast<const xcb_unmap_notify_event_t*>(event);
      about = e->window;
      parent = e->event;
      break;
    }
    default:
      return;
  }
  if (parent == platform_.Link().Root()) {
    platform_.Monitors().TakeRootEvent(event, about);
    return;
  }
  for (const auto& w : std::vector<std::pair<xcb_window_t, WindowOwner*>>(windows_)) {
    if (w.first != about) continue;
    if (std::find(windows_.begin(), windows_.end(), w) == windows_.end()) continue;
    w.second->Handle(event);
  }
}

}  // namespace x11
