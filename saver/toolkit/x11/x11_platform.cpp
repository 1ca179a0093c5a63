#include "toolkit/x11/x11_platform.h"

#include "toolkit/end_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/present.h>
#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "toolkit/x11/x11_backend.h"
#include "toolkit/x11/x11_form.h"
#include "toolkit/x11/x11_picture_box.h"

namespace x11 {

namespace {

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

constexpr double kTwipsPerPixel = 15.0;
constexpr double kDefaultRefreshHz = 60.0;
constexpr std::uint8_t kBadWindow = 3;

Backend* instance = nullptr;

// The descriptor of the end signals (toolkit/end_signals.h), or -1.
int endSignals = -1;

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  Reply<xcb_intern_atom_reply_t> reply(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)),
                                               name),
                            nullptr),
      &std::free);
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

}  // namespace

Backend& Backend::Get() { return *instance; }

namespace {

Rect Bounds(const Rect& a, const Rect& b) {
  const int left = std::min(a.x, b.x);
  const int top = std::min(a.y, b.y);
  const int right = std::max(a.x + a.width, b.x + b.width);
  const int bottom = std::max(a.y + a.height, b.y + b.height);
  return {left, top, right - left, bottom - top};
}

long long Area(const Rect& r) { return static_cast<long long>(r.width) * r.height; }

// Two rectangles that touch or overlap and whose bounds cover nothing more:
// a tile moved and the strip it uncovered are one picture.
bool Joins(const Rect& a, const Rect& b) {
  const bool touch = a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height &&
                     b.y <= a.y + a.height;
  return touch && Area(Bounds(a, b)) <= Area(a) + Area(b);
}

}  // namespace

void Damage::Add(Rect r) {
  if (r.Empty()) return;
  for (bool joined = true; joined;) {
    joined = false;
    for (std::size_t i = 0; i < rects_.size(); ++i) {
      if (rects_[i].Contains(r)) return;
      if (r.Contains(rects_[i]) || Joins(rects_[i], r)) {
        r = Bounds(rects_[i], r);
        rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(i));
        joined = true;
        break;
      }
    }
  }
  rects_.push_back(r);
  // Past a few, one bounding rectangle costs less to send than many.
  if (rects_.size() > 8) {
    Rect all = rects_[0];
    for (const Rect& k : rects_) all = Bounds(all, k);
    rects_.assign(1, all);
  }
}

std::vector<Rect> Damage::Take() {
  std::vector<Rect> taken;
  taken.swap(rects_);
  return taken;
}

void FrameClock::Presented(Clock::time_point at) {
  // The refresh after `at` on the grid, whichever side of the last known
  // refresh `at` lies.
  const Clock::duration since = at - anchor_;
  auto whole = since / period_;
  if (since < Clock::duration::zero() && since % period_ != Clock::duration::zero()) --whole;
  next_ = anchor_ + period_ * (whole + 1);
  taken_ = next_ - at < period_ / 2 ? next_ + period_ : next_;
}

SharedPixels::~SharedPixels() { Free(); }

bool SharedPixels::Make(int width, int height) {
  Free();
  const std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
  id_ = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (id_ < 0) return false;
  void* at = shmat(id_, nullptr, 0);
  if (at == reinterpret_cast<void*>(-1)) {
    shmctl(id_, IPC_RMID, nullptr);
    id_ = -1;
    return false;
  }
  data_ = static_cast<std::uint32_t*>(at);
  xcb_connection_t* c = Backend::Get().connection;
  segment_ = xcb_generate_id(c);
  Reply<xcb_generic_error_t> error(
      xcb_request_check(c, xcb_shm_attach_checked(c, segment_, static_cast<std::uint32_t>(id_), 0)),
      &std::free);
  // Once the server holds it, the segment goes with the last detach.
  shmctl(id_, IPC_RMID, nullptr);
  if (error) {
    shmdt(data_);
    data_ = nullptr;
    segment_ = 0;
    id_ = -1;
    return false;
  }
  return true;
}

void SharedPixels::Free() {
  if (data_ == nullptr) return;
  xcb_shm_detach(Backend::Get().connection, segment_);
  shmdt(data_);
  data_ = nullptr;
  segment_ = 0;
  id_ = -1;
}

void SharedPixels::Put(xcb_drawable_t drawable, xcb_gcontext_t gc, const std::uint32_t* pixels,
                       const SharedPixels* shared, int width, int height, Rect r, int toX,
                       int toY) {
  if (toX < 0) toX = r.x;
  if (toY < 0) toY = r.y;
  Backend& x = Backend::Get();
  xcb_connection_t* c = x.connection;
  const std::uint8_t depth = x.screen->root_depth;
  if (shared != nullptr && shared->data_ == pixels) {
    xcb_shm_put_image(c, drawable, gc, static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(height), static_cast<std::uint16_t>(r.x),
                      static_cast<std::uint16_t>(r.y), static_cast<std::uint16_t>(r.width),
                      static_cast<std::uint16_t>(r.height), static_cast<std::int16_t>(toX),
                      static_cast<std::int16_t>(toY), depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0,
                      shared->segment_, 0);
    return;
  }
  // Through the connection, in bands that fit a request.
  const std::uint32_t maxBytes = xcb_get_maximum_request_length(c) * 4 - 64;
  const int rowsPerRequest =
      std::max(1, static_cast<int>(maxBytes / (static_cast<std::uint32_t>(r.width) * 4)));
  std::vector<std::uint32_t> band;
  for (int top = r.y; top < r.y + r.height; top += rowsPerRequest) {
    const int rows = std::min(rowsPerRequest, r.y + r.height - top);
    band.resize(static_cast<std::size_t>(rows) * r.width);
    for (int row = 0; row < rows; ++row) {
      std::memcpy(band.data() + static_cast<std::size_t>(row) * r.width,
                  pixels + static_cast<std::size_t>(top + row) * width + r.x,
                  static_cast<std::size_t>(r.width) * 4);
    }
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, gc, static_cast<std::uint16_t>(r.width),
                  static_cast<std::uint16_t>(rows), static_cast<std::int16_t>(toX),
                  static_cast<std::int16_t>(toY + top - r.y), 0, depth,
                  static_cast<std::uint32_t>(band.size() * 4),
                  reinterpret_cast<const std::uint8_t*>(band.data()));
  }
}

int Backend::Later(Clock::time_point at, std::function<void()> f) {
  const int token = nextToken_++;
  later_.push_back({token, at, std::move(f)});
  return token;
}

void Backend::Cancel(int token) {
  if (token == 0) return;
  std::erase_if(later_, [token](const Pending& p) { return p.token == token; });
}

void Backend::Register(xcb_window_t window, WindowOwner* owner) {
  windows_.emplace_back(window, owner);
}

void Backend::Unregister(xcb_window_t window) {
  std::erase_if(windows_, [window](const auto& w) { return w.first == window; });
}

bool Backend::Ours(xcb_window_t window) const {
  if (std::find(own_.begin(), own_.end(), window) != own_.end()) return true;
  return std::any_of(windows_.begin(), windows_.end(),
                     [window](const auto& w) { return w.first == window; });
}

Backend::Monitors Backend::QueryMonitors() {
  Monitors monitors;
  monitors.primary = {0, 0, screen->width_in_pixels, screen->height_in_pixels};
  if (randrEvent < 0) return monitors;
  Reply<xcb_randr_get_monitors_reply_t> reply(
      xcb_randr_get_monitors_reply(connection, xcb_randr_get_monitors(connection, root, 1),
                                   nullptr),
      &std::free);
  if (!reply) return monitors;
  std::vector<Rect> all;
  int primary = -1;
  for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem > 0;
       xcb_randr_monitor_info_next(&it)) {
    if (it.data->primary && primary < 0) primary = static_cast<int>(all.size());
    all.push_back({it.data->x, it.data->y, it.data->width, it.data->height});
  }
  if (all.empty()) return monitors;
  if (primary < 0) primary = 0;
  monitors.primary = all[static_cast<std::size_t>(primary)];
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (static_cast<int>(i) != primary) monitors.others.push_back(all[i]);
  }
  return monitors;
}

Clock::duration Backend::RefreshInterval() {
  double hz = 0;
  if (randrEvent >= 0) {
    Reply<xcb_randr_get_screen_info_reply_t> info(
        xcb_randr_get_screen_info_reply(connection, xcb_randr_get_screen_info(connection, root),
                                        nullptr),
        &std::free);
    if (info) hz = info->rate;
  }
  // A screen that reports no rate, or a rate no display runs at.
  if (!std::isfinite(hz) || hz < 1.0 || hz > 1000.0) hz = kDefaultRefreshHz;
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / hz));
}

std::optional<std::pair<int, int>> Backend::Pointer() {
  Reply<xcb_query_pointer_reply_t> reply(
      xcb_query_pointer_reply(connection, xcb_query_pointer(connection, root), nullptr),
      &std::free);
  if (!reply) return std::nullopt;
  return std::make_pair(static_cast<int>(reply->root_x), static_cast<int>(reply->root_y));
}

void Backend::ConnectionLost() {
  const char* display = std::getenv("DISPLAY");
  std::fprintf(stderr, "tezsaver: se perdió la conexión con la pantalla \"%s\"\n",
               display != nullptr ? display : "");
  std::fflush(stderr);
  std::_Exit(toolkit::kExitOk);
}

void Backend::RaiseAll() {
  for (X11Form* form : forms_) form->RaiseWindows();
  xcb_flush(connection);
}

void Backend::FlushAll(bool frame) {
  const Clock::time_point now = Clock::now();
  if (!frame && now < frames.Next()) return;
  bool sent = false;
  xcb_window_t shownOn = 0;
  for (X11Form* form : forms_) {
    if (form->Present()) {
      sent = true;
      if (shownOn == 0) shownOn = form->Window();
    }
  }
  if (sent) {
    frames.Presented(now);
    if (presentOpcode >= 0 && shownOn != 0) AskRefresh(shownOn, now);
  }
  if (sent || flushWanted) xcb_flush(connection);
  flushWanted = false;
}

void Backend::AskRefresh(xcb_window_t window, Clock::time_point now) {
  // One question at a time; one that the display never answers (a window
  // gone) is given up after a while.
  constexpr auto kEvery = std::chrono::seconds(1);
  if (refreshAsked ? now - refreshAskedAt < kEvery : refreshKnown && now - refreshAt < kEvery) {
    return;
  }
  // Told at the window's next refresh, with its time and count.
  xcb_present_notify_msc(connection, window, ++presentSerial, 0, 1, 0);
  refreshAsked = true;
  refreshAskedAt = now;
}

void Backend::TakeRefresh(std::uint64_t ust, std::uint64_t msc) {
  refreshAsked = false;
  const Clock::time_point now = Clock::now();
  // The display's time is ours (the monotonic clock in microseconds) where
  // the two agree; else the notification's arrival is near enough.
  const Clock::time_point told{std::chrono::microseconds(ust)};
  const bool sameClock = told <= now && now - told < std::chrono::seconds(1);
  const Clock::time_point at = sameClock ? told : now;
  if (sameClock && refreshKnown && msc > refreshCount && at > refreshAt) {
    const Clock::duration period = (at - refreshAt) / static_cast<long long>(msc - refreshCount);
    if (period >= std::chrono::milliseconds(1) && period <= std::chrono::seconds(1)) {
      frames.SetPeriod(period);
    }
  }
  frames.Refreshed(at);
  refreshKnown = true;
  refreshAt = at;
  refreshCount = msc;
}

void Backend::BeforeSleep() {
  if (!awaitingFrame) inFrames = false;
  FlushAll(false);
  X11PictureBox::ReleaseIdle();
  for (X11Form* form : forms_) form->DropClientPixels();
}

std::optional<Clock::time_point> Backend::NextDeadline() const {
  std::optional<Clock::time_point> next;
  const auto consider = [&next](Clock::time_point t) {
    if (!next || t < *next) next = t;
  };
  for (const auto& timer : timers) {
    if (timer->enabled && !timer->running) consider(timer->next);
  }
  for (const Pending& p : later_) consider(p.at);
  if (!inFrames) {
    for (X11Form* form : forms_) {
      if (!form->HasDamage() || !form->Shown()) continue;
      // A tick due by the refresh after the next presents what waits, once
      // it has drawn: the picture takes no wakeup of its own.
      const Clock::time_point at = frames.Next();
      bool tickComes = false;
      for (const auto& timer : timers) {
        tickComes = tickComes ||
                    (timer->enabled && !timer->running && timer->next <= at + frames.Period());
      }
      if (!tickComes) consider(at);
      break;
    }
  }
  return next;
}

void Backend::RunDue() {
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
  const auto due = [](const std::shared_ptr<TimerEntry>& timer) {
    return timer->enabled && !timer->running && timer->next <= Clock::now();
  };
  if (std::none_of(timers.begin(), timers.end(), due)) return;
  // Copied: a tick may make or end timers.
  const std::vector<std::shared_ptr<TimerEntry>> all = timers;
  for (const auto& timer : all) {
    if (!due(timer)) continue;
    const auto period = std::chrono::milliseconds(std::max(timer->interval, 1));
    timer->next += period;
    // A tick that took longer than the interval does not make the timer
    // run to catch up.
    if (timer->next < Clock::now()) timer->next = Clock::now() + period;
    timer->running = true;
    const bool outer = !ticking;
    if (outer) {
      ticking = true;
      tickStarted = Clock::now();
    }
    toolkit::RunHandler(timer->onTick);
    if (outer) ticking = false;
    timer->running = false;
    if (toolkit::ProgramHasEnded()) return;
  }
}

void Backend::Round(std::optional<Clock::time_point> sleepUntil) {
  if (xcb_connection_has_error(connection)) ConnectionLost();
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
    if (flushWanted) xcb_flush(connection);
    flushWanted = false;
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
                     {endSignals, POLLIN, 0}};
    poll(fds, endSignals >= 0 ? 2 : 1, timeout);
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
  if (xcb_connection_has_error(connection)) ConnectionLost();
  RunDue();
}

void Backend::TakeSignals() {
  toolkit::system::TakeEndSignals([this] {
    bool any = false;
    for (X11Form* form : std::vector<X11Form*>(forms_)) {
      if (std::find(forms_.begin(), forms_.end(), form) == forms_.end()) continue;
      if (!form->Shown()) continue;
      any = true;
      toolkit::RunHandler([form] { form->Unload(); });
    }
    return any;
  });
}

void Backend::HandleEventsUntilTaken() {
  for (;;) {
    const Clock::time_point until = frames.Taken();
    if (Clock::now() >= until || toolkit::ProgramHasEnded()) return;
    Round(until);
  }
}

void Backend::HandleEventsUntil(Clock::time_point until) {
  for (;;) {
    if (Clock::now() >= until || toolkit::ProgramHasEnded()) return;
    Round(until);
  }
}

void Backend::Dispatch(const xcb_generic_event_t* event) {
  const int type = event->response_type & 0x7f;
  if (type == 0) {
    // A request on a window that went in the meantime (the daemon's).
    const auto* error = reinterpret_cast<const xcb_generic_error_t*>(event);
    if (error->error_code != kBadWindow) return;
    for (X11Form* form : std::vector<X11Form*>(forms_)) {
      if (std::find(forms_.begin(), forms_.end(), form) == forms_.end()) continue;
      for (const auto& w : windows_) {
        if (w.first == error->resource_id && w.second == form) form->WindowGone();
      }
    }
    return;
  }
  if (type == XCB_GE_GENERIC) {
    const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
    if (presentOpcode >= 0 && generic->extension == presentOpcode) {
      const auto* complete = reinterpret_cast<const xcb_present_complete_notify_event_t*>(event);
      if (generic->event_type == XCB_PRESENT_COMPLETE_NOTIFY && complete->serial == presentSerial) {
        TakeRefresh(complete->ust, complete->msc);
      }
      return;
    }
    if (xinputOpcode < 0 || generic->extension != xinputOpcode) return;
    for (X11Form* form : std::vector<X11Form*>(forms_)) {
      if (std::find(forms_.begin(), forms_.end(), form) == forms_.end()) continue;
      if (!form->TakesInput()) continue;
      if (generic->event_type == XCB_INPUT_RAW_KEY_PRESS) {
        form->KeyPressed();
      } else if (generic->event_type == XCB_INPUT_RAW_BUTTON_PRESS) {
        form->ButtonPressed(static_cast<int>(
            reinterpret_cast<const xcb_input_raw_button_press_event_t*>(event)->detail));
      } else if (generic->event_type == XCB_INPUT_RAW_MOTION) {
        form->PointerMoved();
      }
      if (toolkit::ProgramHasEnded()) return;
    }
    return;
  }
  if (randrEvent >= 0 && (type == randrEvent + XCB_RANDR_SCREEN_CHANGE_NOTIFY ||
                          type == randrEvent + XCB_RANDR_NOTIFY)) {
    if (type == randrEvent + XCB_RANDR_SCREEN_CHANGE_NOTIFY) {
      // The screen's new size, which the setup the connection began with
      // does not follow.
      const auto* change = reinterpret_cast<const xcb_randr_screen_change_notify_event_t*>(event);
      screen->width_in_pixels = change->width;
      screen->height_in_pixels = change->height;
    }
    for (X11Form* form : std::vector<X11Form*>(forms_)) form->FollowScreens();
    return;
  }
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
      if (parent == root && about == root) {
        screen->width_in_pixels = e->width;
        screen->height_in_pixels = e->height;
      }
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
  if (parent == root) {
    // Another client's window came up or moved in the stacking order: ours
    // go back over it, popups and notifications included. Our own windows
    // hear of themselves through their own selection.
    // A window newly mapped lies over every other; one restacked matters
    // when it now lies right over one of ours.
    bool over = false;
    if (type == XCB_MAP_NOTIFY) {
      over = true;
    } else if (type == XCB_CONFIGURE_NOTIFY) {
      over = Ours(reinterpret_cast<const xcb_configure_notify_event_t*>(event)->above_sibling);
    }
    if (about != root && !Ours(about) && over) RaiseAll();
    // The screen's size or its monitors changed (RandR tells a change of
    // monitors alone this way only).
    if (about == root && type == XCB_CONFIGURE_NOTIFY) {
      for (X11Form* form : std::vector<X11Form*>(forms_)) form->FollowScreens();
    }
    return;
  }
  for (const auto& w : std::vector<std::pair<xcb_window_t, WindowOwner*>>(windows_)) {
    if (w.first != about) continue;
    if (std::find(windows_.begin(), windows_.end(), w) == windows_.end()) continue;
    w.second->Handle(event);
  }
}

class PlatformMaker;

// The platform of the forms layer over the backend's connection.
class X11Platform : public toolkit::Platform {
 public:
  explicit X11Platform(Backend* backend) : backend_(backend) { instance = backend; }
  ~X11Platform() override {
    toolkit::system::ReleaseEndSignals();
    endSignals = -1;
    if (backend_->pointerHidden) SetPointerHidden(false);
    xcb_flush(backend_->connection);
    xcb_disconnect(backend_->connection);
    instance = nullptr;
  }

  std::unique_ptr<toolkit::Form> CreateForm(toolkit::FormEvents& events,
                                            const toolkit::FormStyle& style) override {
    return std::make_unique<X11Form>(events, style);
  }
  std::unique_ptr<toolkit::PictureBox> CreatePictureBox(
      const toolkit::PictureSource& source) override {
    return std::make_unique<X11PictureBox>(source);
  }
  std::unique_ptr<toolkit::Timer> CreateTimer(std::function<void()> onTick) override;

  void ProcessPendingEvents() override {
    Backend& x = *backend_;
    // A tick's picture is shown once the tick has drawn it all: a yield
    // halfway would show the step before and leave this one a refresh.
    const bool tickDrawing =
        x.ticking && Clock::now() - x.tickStarted < x.frames.Period();
    if (!x.inFrames && !tickDrawing) x.FlushAll(false);
    x.Round(std::nullopt);
  }

  void ProcessFrameEvents() override {
    Backend& x = *backend_;
    x.inFrames = true;
    x.awaitingFrame = true;
    // The last picture is taken first, so that this one falls into a
    // refresh of its own, then this one is handed over and taken.
    x.HandleEventsUntilTaken();
    if (!toolkit::ProgramHasEnded()) {
      x.FlushAll(true);
      x.Round(std::nullopt);
      x.HandleEventsUntilTaken();
    }
    x.awaitingFrame = false;
  }

  int RunEventLoop() override {
    quit_ = false;
    while (!quit_ && !toolkit::ProgramHasEnded()) {
      backend_->BeforeSleep();
      backend_->Round(Clock::time_point::max());
    }
    return toolkit::ProgramHasEnded() ? toolkit::ProgramEndStatus() : status_;
  }

  void QuitEventLoop(int status) override {
    quit_ = true;
    status_ = status;
  }

  void WaitForEvents(toolkit::TimePoint until) override {
    backend_->BeforeSleep();
    backend_->Round(until);
  }

  void SetPointerHidden(bool hidden) override {
    if (hidden == backend_->pointerHidden) return;
    backend_->pointerHidden = hidden;
    for (X11Form* form : backend_->Forms()) form->UpdateCursor();
    xcb_flush(backend_->connection);
  }

  double ScreenWidthTwips() const override {
    return backend_->QueryMonitors().primary.width * kTwipsPerPixel;
  }
  double ScreenHeightTwips() const override {
    return backend_->QueryMonitors().primary.height * kTwipsPerPixel;
  }
  double TwipsPerPixelX() const override { return kTwipsPerPixel; }
  double TwipsPerPixelY() const override { return kTwipsPerPixel; }

  void ShowError(std::u16string_view title, std::u16string_view message) override {
    // The saver's window covers the screen and holds the input: none of that
    // may keep the user from the box.
    for (X11Form* form : backend_->Forms()) form->Hide();
    if (backend_->pointerHidden) SetPointerHidden(false);
    ShowErrorBox(title, message);
  }

  bool IsRootWindow(std::uint64_t window) override { return window == backend_->root; }
  bool HostWindowExists(std::uint64_t window) override {
    if (window == 0 || window > 0xFFFFFFFFu) return false;
    xcb_connection_t* c = backend_->connection;
    Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, static_cast<xcb_window_t>(window)), nullptr),
        &std::free);
    return geometry != nullptr;
  }

 private:
  std::unique_ptr<Backend> owned_;
  Backend* backend_;
  bool quit_ = false;
  int status_ = 0;

  friend class PlatformMaker;
};

class X11Timer : public toolkit::Timer {
 public:
  explicit X11Timer(std::function<void()> onTick)
      : entry_(std::make_shared<Backend::TimerEntry>()) {
    entry_->onTick = std::move(onTick);
    Backend::Get().timers.push_back(entry_);
  }
  ~X11Timer() override {
    if (instance != nullptr) std::erase(instance->timers, entry_);
  }
  void SetInterval(int milliseconds) override {
    entry_->interval = milliseconds;
    if (entry_->enabled) Start();
  }
  void SetEnabled(bool enabled) override {
    entry_->enabled = enabled;
    if (enabled) Start();
  }
  bool Enabled() const override { return entry_->enabled; }

 private:
  void Start() {
    entry_->next = Clock::now() + std::chrono::milliseconds(std::max(entry_->interval, 1));
  }
  std::shared_ptr<Backend::TimerEntry> entry_;
};

std::unique_ptr<toolkit::Timer> X11Platform::CreateTimer(std::function<void()> onTick) {
  return std::make_unique<X11Timer>(std::move(onTick));
}

namespace {

// The connection, or the reason there is none worth using.
std::unique_ptr<Backend> Connect(std::string& reason) {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') {
    reason = "no hay pantalla X (DISPLAY no está definida)";
    return nullptr;
  }
  int screenNumber = 0;
  // A display that accepts the connection and then says nothing (a server
  // stopped or hung) would keep the start waiting for ever.
  std::mutex mutex;
  std::condition_variable answered;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> lock(mutex);
    if (!answered.wait_for(lock, std::chrono::seconds(10), [&] { return done; })) {
      std::fprintf(stderr, "tezsaver: no se puede abrir la pantalla (\"%s\"): no responde\n", name);
      std::fflush(stderr);
      std::_Exit(toolkit::kExitNoDisplay);
    }
  });
  xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
  if (!xcb_connection_has_error(c)) {
    // The setup came; one round trip more shows the server answers requests.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  }
  {
    const std::lock_guard<std::mutex> lock(mutex);
    done = true;
  }
  answered.notify_one();
  watchdog.join();
  if (xcb_connection_has_error(c)) {
    xcb_disconnect(c);
    reason = std::string("no se puede abrir la pantalla X \"") + name + "\"";
    return nullptr;
  }
  auto x = std::make_unique<Backend>();
  x->connection = c;
  const xcb_setup_t* setup = xcb_get_setup(c);
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
  for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
  bool truecolor = false;
  if (screens.rem > 0) {
    x->screen = screens.data;
    x->root = x->screen->root;
    x->visual = x->screen->root_visual;
    // The surfaces' 0xFFRRGGBB pixels go to the server as they are: a
    // 24-bit true-colour screen of 32 bits a pixel, in the client's byte
    // order.
    bool fourBytes = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem > 0; xcb_format_next(&f)) {
      if (f.data->depth == x->screen->root_depth && f.data->bits_per_pixel == 32) fourBytes = true;
    }
    for (auto d = xcb_screen_allowed_depths_iterator(x->screen); d.rem > 0; xcb_depth_next(&d)) {
      for (auto v = xcb_depth_visuals_iterator(d.data); v.rem > 0; xcb_visualtype_next(&v)) {
        if (v.data->visual_id == x->visual) {
          truecolor = v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                      v.data->red_mask == 0xFF0000u && v.data->green_mask == 0xFF00u &&
                      v.data->blue_mask == 0xFFu;
        }
      }
    }
    const std::uint16_t one = 1;
    const bool littleEndian = *reinterpret_cast<const std::uint8_t*>(&one) == 1;
    truecolor = truecolor && fourBytes && x->screen->root_depth >= 24 &&
                (setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) == littleEndian;
  }
  if (!truecolor) {
    xcb_disconnect(c);
    reason = std::string("la pantalla X \"") + name + "\" no es de color verdadero de 24 bits";
    return nullptr;
  }
  // Every request's reply at once: the extensions.
  xcb_prefetch_extension_data(c, &xcb_shm_id);
  xcb_prefetch_extension_data(c, &xcb_input_id);
  xcb_prefetch_extension_data(c, &xcb_randr_id);
  xcb_prefetch_extension_data(c, &xcb_present_id);
  const auto* shm = xcb_get_extension_data(c, &xcb_shm_id);
  if (shm != nullptr && shm->present) {
    Reply<xcb_shm_query_version_reply_t> version(
        xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr), &std::free);
    // A server on another machine cannot read our memory: the attach fails
    // then, and the pixels go through the connection.
    x->shm = version != nullptr;
  }
  const auto* input = xcb_get_extension_data(c, &xcb_input_id);
  if (input != nullptr && input->present) {
    Reply<xcb_input_xi_query_version_reply_t> version(
        xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr),
        &std::free);
    // Before 2.2 raw events stop while another client holds a grab.
    if (version && (version->major_version > 2 ||
                    (version->major_version == 2 && version->minor_version >= 2))) {
      x->xinputOpcode = input->major_opcode;
    }
  }
  const auto* present = xcb_get_extension_data(c, &xcb_present_id);
  if (present != nullptr && present->present) {
    Reply<xcb_present_query_version_reply_t> version(
        xcb_present_query_version_reply(c, xcb_present_query_version(c, 1, 0), nullptr),
        &std::free);
    if (version) x->presentOpcode = present->major_opcode;
  }
  const auto* randr = xcb_get_extension_data(c, &xcb_randr_id);
  if (randr != nullptr && randr->present) {
    Reply<xcb_randr_query_version_reply_t> version(
        xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr), &std::free);
    if (version && (version->major_version > 1 ||
                    (version->major_version == 1 && version->minor_version >= 5))) {
      x->randrEvent = randr->first_event;
    }
  }
  return x;
}

void SelectOnRoot(Backend& x) {
  xcb_connection_t* c = x.connection;
  // Windows mapped and raised over ours; the screen's size.
  const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, x.root, XCB_CW_EVENT_MASK, &mask);
  if (x.randrEvent >= 0) {
    xcb_randr_select_input(c, x.root,
                           XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                               XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE |
                               XCB_RANDR_NOTIFY_MASK_RESOURCE_CHANGE);
  }
  if (x.xinputOpcode >= 0) {
    // Raw events come from the devices themselves, whatever another client
    // grabs; a pointer that the server moves (a screen shrinking) makes none.
    struct {
      xcb_input_event_mask_t head;
      std::uint32_t bits;
    } select{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
             XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS |
                 XCB_INPUT_XI_EVENT_MASK_RAW_MOTION};
    xcb_input_xi_select_events(c, x.root, 1, &select.head);
  }
  // The pointer over our windows while hidden: a cursor of no pixels.
  const xcb_pixmap_t empty = xcb_generate_id(c);
  xcb_create_pixmap(c, 1, empty, x.root, 1, 1);
  x.blankCursor = xcb_generate_id(c);
  xcb_create_cursor(c, x.blankCursor, empty, empty, 0, 0, 0, 0, 0, 0, 0, 0);
  xcb_free_pixmap(c, empty);
  x.gc = xcb_generate_id(c);
  const std::uint32_t noExposures = 0;
  xcb_create_gc(c, x.gc, x.root, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
  x.windowGc = xcb_generate_id(c);
  xcb_create_gc(c, x.windowGc, x.root, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
  x.wmProtocols = Atom(c, "WM_PROTOCOLS");
  x.wmDeleteWindow = Atom(c, "WM_DELETE_WINDOW");
  x.netWmName = Atom(c, "_NET_WM_NAME");
  x.utf8String = Atom(c, "UTF8_STRING");
  x.interval = x.RefreshInterval();
  x.frames.SetPeriod(x.interval);
  xcb_flush(c);
}

}  // namespace

class PlatformMaker {
 public:
  static std::unique_ptr<toolkit::Platform> Make(std::unique_ptr<Backend> backend) {
    auto platform = std::make_unique<X11Platform>(backend.get());
    platform->owned_ = std::move(backend);
    return platform;
  }
};

}  // namespace x11

std::unique_ptr<toolkit::Platform> CreateX11Platform(int&, char**, std::string* reason) {
  std::string why;
  std::unique_ptr<x11::Backend> backend = x11::Connect(why);
  if (!backend) {
    if (reason != nullptr) *reason = why;
    return nullptr;
  }
#if defined(__GLIBC__)
  // Large blocks (the pictures' pixels) always get their own mapping, so
  // that a picture given back returns its memory to the system.
  if (std::getenv("MALLOC_MMAP_THRESHOLD_") == nullptr) mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
  x11::Backend* x = backend.get();
  auto platform = x11::PlatformMaker::Make(std::move(backend));
  x11::SelectOnRoot(*x);
  x11::endSignals = toolkit::system::CatchEndSignals();
  return platform;
}
