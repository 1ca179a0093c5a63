// What the display tests on X share: another client of the server, as a
// screen-saver daemon is, which makes the daemon's window of 640 x 480 where
// asked (away from the top-left, where a window of the form's own would
// lie) and reads what the screen shows in the form's place.
#pragma once

#include <xcb/xcb.h>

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
