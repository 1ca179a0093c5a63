// What the X server tells that Qt does not pass on, on a connection of our
// own to the display Qt shows the windows on: a window of ours destroyed by
// another client (xkill, a window manager's kill), which Qt does not notice,
// and the end of the connection itself, which Qt would end the program for
// with status 1. The dialogs of "/C" and a saver form Qt shows on X are
// watched so; nothing else of X is the Qt backend's (the native X11 backend
// serves "/S" on X).
#pragma once

#include <xcb/xcb.h>

#include <QObject>
#include <cstdint>
#include <functional>
#include <map>

class QSocketNotifier;

class X11Watch : public QObject {
  Q_OBJECT

 public:
  // The watch of the program's display, made at the first call; null when
  // Qt does not show its windows on X, or a second connection is refused.
  // It lives as long as the application.
  static X11Watch* Get();
  ~X11Watch() override;

  // Watches the window until Unwatch or its end; false when it does not
  // exist. A window destroyed while watched is forgotten before its handler
  // runs.
  bool Watch(std::uint32_t window, std::function<void()> destroyed);
  void Unwatch(std::uint32_t window);

 private:
  explicit X11Watch(xcb_connection_t* connection);
  // Handles what the server sent; readSocket: also what waits on the socket,
  // not only what xcb has already read.
  void Dispatch(bool readSocket);
  void Handle(const xcb_generic_event_t* event);
  void Destroyed(std::uint32_t window);
  // The display is gone: Qt would end the program with status 1 at its next
  // look at the connection, so it ends here, with status 0.
  [[noreturn]] void ConnectionLost();

  xcb_connection_t* connection_;
  QSocketNotifier* notifier_ = nullptr;
  std::map<std::uint32_t, std::function<void()>> watched_;
};
