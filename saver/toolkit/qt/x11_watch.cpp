#include "toolkit/qt/x11_watch.h"

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "toolkit/toolkit.h"

namespace {

X11Watch* instance = nullptr;
// Qt's own connection, while the watch lives: read at exit, see AtExit.
xcb_connection_t* qtConnection = nullptr;

constexpr std::uint8_t kBadWindow = 3;

void SayDisplayLost() {
  const char* display = std::getenv("DISPLAY");
  std::fprintf(stderr, "tezsaver: se perdió la conexión con la pantalla \"%s\"\n",
               display != nullptr ? display : "");
  std::fflush(stderr);
}

// Qt ends the program with status 1 when it finds its connection broken,
// and may find it before the watch does: a display that went away is no
// fault of the program.
void AtExit() {
  if (instance != nullptr && qtConnection != nullptr && xcb_connection_has_error(qtConnection)) {
    SayDisplayLost();
    std::_Exit(toolkit::kExitOk);
  }
}

}  // namespace

X11Watch* X11Watch::Get() {
  if (instance != nullptr) return instance;
  auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                 : nullptr;
  if (x11 == nullptr) return nullptr;
  int screenNumber = 0;
  xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(connection)) {
    xcb_disconnect(connection);
    return nullptr;
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
  if (screens.rem == 0) {
    xcb_disconnect(connection);
    return nullptr;
  }
  qtConnection = x11->connection();
  static bool atExitSet = false;
  if (!atExitSet) {
    atExitSet = true;
    std::atexit(AtExit);
  }
  instance = new X11Watch(connection, screens.data->root);
  instance->setParent(qGuiApp);
  return instance;
}

X11Watch::X11Watch(xcb_connection_t* connection, std::uint32_t root)
    : connection_(connection), root_(root) {
  notifier_ =
      new QSocketNotifier(xcb_get_file_descriptor(connection_), QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { Dispatch(true); });
  // What arrived with a reply waits in xcb's queue, not on the socket: the
  // queue is looked at whenever the event loop is about to sleep as well.
  connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
          [this] { Dispatch(false); });
}

X11Watch::~X11Watch() {
  instance = nullptr;
  qtConnection = nullptr;
  xcb_disconnect(connection_);
}

bool X11Watch::IsRoot(std::uint32_t window) const {
  for (xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
       screens.rem > 0; xcb_screen_next(&screens)) {
    if (screens.data->root == window) return true;
  }
  return false;
}

std::optional<QSize> X11Watch::WindowSize(std::uint32_t window) {
  std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
      xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr),
      &std::free);
  DispatchSoon();
  if (!geometry || geometry->root != root_) return std::nullopt;
  return QSize(geometry->width, geometry->height);
}

bool X11Watch::Watch(std::uint32_t window, WindowHandlers handlers) {
  const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  const xcb_void_cookie_t cookie =
      xcb_change_window_attributes_checked(connection_, window, XCB_CW_EVENT_MASK, &mask);
  if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
    std::free(error);
    return false;
  }
  // Sized after the selection, so no change falls between the two.
  const std::optional<QSize> size = WindowSize(window);
  if (!size) return false;
  watched_[window] = Watched{std::move(handlers), *size};
  return true;
}

void X11Watch::Unwatch(std::uint32_t window) {
  if (watched_.erase(window) == 0) return;
  const std::uint32_t mask = XCB_EVENT_MASK_NO_EVENT;
  xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(connection_);
}

bool X11Watch::ObserveInput(InputHandlers handlers) {
  if (inputOpcode_ < 0) {
    const xcb_query_extension_reply_t* extension =
        xcb_get_extension_data(connection_, &xcb_input_id);
    if (extension == nullptr || !extension->present) return false;
    std::unique_ptr<xcb_input_xi_query_version_reply_t, decltype(&std::free)> version(
        xcb_input_xi_query_version_reply(connection_,
                                         xcb_input_xi_query_version(connection_, 2, 2), nullptr),
        &std::free);
    DispatchSoon();
    // Before 2.2 raw events stop while another client holds a grab.
    if (!version || version->major_version < 2 ||
        (version->major_version == 2 && version->minor_version < 2)) {
      return false;
    }
    inputOpcode_ = extension->major_opcode;
  }
  input_ = std::move(handlers);
  if (!observing_) SelectRawInput(true);
  return true;
}

void X11Watch::StopObservingInput() {
  input_ = {};
  if (observing_) SelectRawInput(false);
}

void X11Watch::SelectRawInput(bool on) {
  observing_ = on;
  struct {
    xcb_input_event_mask_t head;
    std::uint32_t bits;
  } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
         on ? std::uint32_t{XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS |
                            XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS |
                            XCB_INPUT_XI_EVENT_MASK_RAW_MOTION}
            : 0u};
  xcb_input_xi_select_events(connection_, root_, 1, &mask.head);
  xcb_flush(connection_);
}

void X11Watch::DispatchSoon() {
  if (dispatchPending_) return;
  dispatchPending_ = true;
  QTimer::singleShot(0, this, [this] { Dispatch(false); });
}

void X11Watch::Dispatch(bool readSocket) {
  dispatchPending_ = false;
  const auto next = [&] {
    return readSocket ? xcb_poll_for_event(connection_) : xcb_poll_for_queued_event(connection_);
  };
  while (xcb_generic_event_t* event = next()) {
    std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event, &std::free);
    Handle(event);
  }
  if (xcb_connection_has_error(connection_)) ConnectionLost();
}

void X11Watch::Handle(const xcb_generic_event_t* event) {
  switch (event->response_type & 0x7f) {
    case 0: {
      // A request on a window that went in the meantime.
      const auto* error = reinterpret_cast<const xcb_generic_error_t*>(event);
      if (error->error_code == kBadWindow) Destroyed(error->resource_id);
      break;
    }
    case XCB_DESTROY_NOTIFY:
      Destroyed(reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window);
      break;
    case XCB_CONFIGURE_NOTIFY: {
      const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
      const auto found = watched_.find(configure->window);
      if (found == watched_.end()) break;
      const QSize size(configure->width, configure->height);
      if (size == found->second.size) break;
      found->second.size = size;
      if (auto resized = found->second.handlers.resized) resized(size);
      break;
    }
    case XCB_GE_GENERIC: {
      const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
      if (!observing_ || generic->extension != inputOpcode_) break;
      // Copied: a handler may end the observation.
      const InputHandlers input = input_;
      if (generic->event_type == XCB_INPUT_RAW_KEY_PRESS && input.key) {
        input.key();
      } else if (generic->event_type == XCB_INPUT_RAW_BUTTON_PRESS && input.button) {
        input.button(static_cast<int>(
            reinterpret_cast<const xcb_input_raw_button_press_event_t*>(event)->detail));
      } else if (generic->event_type == XCB_INPUT_RAW_MOTION && input.motion) {
        input.motion();
      }
      break;
    }
    default:
      break;
  }
}

void X11Watch::Destroyed(std::uint32_t window) {
  const auto found = watched_.find(window);
  if (found == watched_.end()) return;
  const std::function<void()> destroyed = found->second.handlers.destroyed;
  watched_.erase(found);
  if (destroyed) destroyed();
}

void X11Watch::ConnectionLost() {
  SayDisplayLost();
  std::_Exit(toolkit::kExitOk);
}
