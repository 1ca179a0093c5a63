#include "toolkit/qt/x11_watch.h"

#include <xcb/xcb.h>

#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <QSocketNotifier>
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
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection)) {
    xcb_disconnect(connection);
    return nullptr;
  }
  qtConnection = x11->connection();
  static bool atExitSet = false;
  if (!atExitSet) {
    atExitSet = true;
    std::atexit(AtExit);
  }
  instance = new X11Watch(connection);
  instance->setParent(qGuiApp);
  return instance;
}

X11Watch::X11Watch(xcb_connection_t* connection) : connection_(connection) {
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

bool X11Watch::Watch(std::uint32_t window, std::function<void()> destroyed) {
  const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  const xcb_void_cookie_t cookie =
      xcb_change_window_attributes_checked(connection_, window, XCB_CW_EVENT_MASK, &mask);
  if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
    std::free(error);
    return false;
  }
  watched_[window] = std::move(destroyed);
  return true;
}

void X11Watch::Unwatch(std::uint32_t window) {
  if (watched_.erase(window) == 0) return;
  const std::uint32_t mask = XCB_EVENT_MASK_NO_EVENT;
  xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(connection_);
}

void X11Watch::Dispatch(bool readSocket) {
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
    default:
      break;
  }
}

void X11Watch::Destroyed(std::uint32_t window) {
  const auto found = watched_.find(window);
  if (found == watched_.end()) return;
  const std::function<void()> destroyed = std::move(found->second);
  watched_.erase(found);
  if (destroyed) destroyed();
}

void X11Watch::ConnectionLost() {
  SayDisplayLost();
  std::_Exit(toolkit::kExitOk);
}
