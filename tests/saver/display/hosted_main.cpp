// The effect tests on the Qt backend on X, the saver form hosted in a window
// of 640 x 480 that another connection made, as a screen-saver daemon makes
// one for its saver: the worked examples hold pixel for pixel there, on the
// form's surface and on the screen.
#include <xcb/xcb.h>

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "display/credits.h"
#include "effect_backend.h"
#include "x_screen.h"

namespace {

XScreenEffectBackend* backend = nullptr;
}  // namespace

EffectBackend& Backend() { return *backend; }

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  XScreen window(true);
  if (window.window == 0) {
    std::fprintf(stderr, "no X display to make the daemon's window on\n");
    return 1;
  }
  XScreenEffectBackend hosted(toolkit::CreateDesktopPlatform(argc, argv), window);
  backend = &hosted;
  InitCreditTexts();
  const int status = RUN_ALL_TESTS();
  backend = nullptr;
  return status;
}
