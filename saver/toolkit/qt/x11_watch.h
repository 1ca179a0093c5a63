// What the X server tells that Qt does not pass on, on a connection of our
// own to the display Qt shows the windows on: a window destroyed by another
// client, the size of a window another program owns (a screen-saver daemon's),
// the keys, clicks and movements of every device while another client holds
// the keyboard and the pointer, and the end of the connection itself.
#pragma once

#include <xcb/xcb.h>

#include <QObject>
#include <QSize>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

class QSocketNotifier;

class X11Watch : public QObject {
  Q_OBJECT

 public:
  // The watch of the program's display, made at the first call; null when
  // Qt does not show its windows on X, or a second connection is refused.
  // It lives as long as the application.
  static X11Watch* Get();
  ~X11Watch() override;

  // Whether the window is the root window of a screen of the display.
  bool IsRoot(std::uint32_t window) const;

  // The size of a window in device pixels; nullopt when there is none.
  std::optional<QSize> WindowSize(std::uint32_t window);

  struct WindowHandlers {
    std::function<void()> destroyed;
    std::function<void(QSize)> resized;  // device pixels; may be null
  };
  // Watches the window until Unwatch or its end; false when it does not
  // exist. A window destroyed while watched is forgotten after its handler.
  bool Watch(std::uint32_t window, WindowHandlers handlers);
  void Unwatch(std::uint32_t window);

  struct InputHandlers {
    std::function<void()> key;
    std::function<void(int button)> button;  // X's numbers: 1 left, 2 middle, 3 right...
    std::function<void()> motion;
  };
  // Raw input of every device, which the server reports whatever grab
  // another client holds (XInput 2.2), until StopObservingInput; false when
  // the server cannot.
  bool ObserveInput(InputHandlers handlers);
  void StopObservingInput();

 private:
  X11Watch(xcb_connection_t* connection, std::uint32_t root);
  // Handles what the server sent; readSocket: also what waits on the socket,
  // not only what xcb has already read.
  void Dispatch(bool readSocket);
  void DispatchSoon();
  void Handle(const xcb_generic_event_t* event);
  void Destroyed(std::uint32_t window);
  // The display is gone: Qt would end the program with status 1 at its next
  // look at the connection, so it ends here, with status 0.
  [[noreturn]] void ConnectionLost();
  void SelectRawInput(bool on);

  xcb_connection_t* connection_;
  std::uint32_t root_;
  QSocketNotifier* notifier_ = nullptr;
  struct Watched {
    WindowHandlers handlers;
    QSize size;
  };
  std::map<std::uint32_t, Watched> watched_;
  InputHandlers input_;
  bool observing_ = false;
  int inputOpcode_ = -1;  // XInput's major opcode once it is known to do 2.2
  bool dispatchPending_ = false;
};
