// The effect tests on real surfaces: the Qt backend on the offscreen platform,
// one screen of 640 x 480 pixels at 96 dpi.
#include <gtest/gtest.h>

#include "effect_backend.h"
#include "offscreen_screen.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  OffscreenScreen screen(640, 480);
  return RunOnDesktopBackend(argc, argv);
}
