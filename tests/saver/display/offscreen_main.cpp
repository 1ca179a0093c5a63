// The effect tests on real surfaces: the Qt backend on the offscreen platform,
// one screen of 640 x 480 pixels at 96 dpi (or on X, qt_on_x.sh).
#include <gtest/gtest.h>
#include <stdlib.h>

#include "effect_backend.h"
#include "offscreen_screen.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  OffscreenScreen screen(640, 480);
  // On X (QT_BACKEND_TEST_ON_X) the same cases on Qt's X platform, whose
  // frames a display paces.
  if (std::getenv("QT_BACKEND_TEST_ON_X") != nullptr) unsetenv("QT_QPA_PLATFORM");
  return RunOnDesktopBackend(argc, argv);
}
