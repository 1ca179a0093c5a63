// What the display tests on X share: another client of the server, as a
// screen-saver daemon is, which makes the daemon's window of 640 x 480 where
// asked (away from the top-left, where a window of the form's own would
// lie) and reads what the screen shows in the form's place.
#pragma once

#include <xcb/xcb.h>

#include <memory>

#include "effect_backend.h"

struct XScreen {
  explicit XScreen(bool daemonWindow);
  ~XScreen();
  XScreen(const XScreen&) = delete;
  XScreen& operator=(const XScreen&) = delete;
  bool Connected() const;
  // What the screen shows in the daemon's window, or from the top-left of
  // the screen without one, as 0xFFRRGGBB.
  Frame Shown(int width, int height);

  xcb_connection_t* connection;
  xcb_window_t root = 0;
  xcb_window_t window = 0;  // the daemon's, or 0
};

// A desktop backend on that server: the saver form over the screen, or in
// the daemon's window where the screen made one; the screen read back.
class XScreenEffectBackend : public EffectBackend {
 public:
  XScreenEffectBackend(std::unique_ptr<toolkit::Platform> platform, XScreen& screen)
      : platform_(std::move(platform)), screen_(screen) {}
  toolkit::Platform& platform() override { return *platform_; }
  bool IsMemory() const override { return false; }
  void SetScreen(int, int) override {}
  std::uint64_t HostWindow() const override { return screen_.window; }
  std::optional<Frame> ShownOnScreen(int width, int height) override {
    return screen_.Shown(width, height);
  }

 private:
  std::unique_ptr<toolkit::Platform> platform_;
  XScreen& screen_;
};
