// Runs the dialogs' tests on the Qt backend, on Qt's offscreen platform with
// one screen of 800 x 600 pixels at 96 dpi, 12000 x 9000 twips.
#include <gtest/gtest.h>

#include "display/credits.h"
#include "offscreen_screen.h"
#include "toolkit/toolkit.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  OffscreenScreen screen(800, 600);
  auto platform = toolkit::CreateDesktopPlatform(argc, argv);
  toolkit::SetPlatform(platform.get());
  InitCreditTexts();
  const int status = RUN_ALL_TESTS();
  toolkit::SetPlatform(nullptr);
  return status;
}
