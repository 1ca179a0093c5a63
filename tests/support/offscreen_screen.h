// Qt's offscreen platform with one screen of a given size, for tests that run
// real windows without a display: a scratch folder of the test's own holds
// the screens file, and becomes the test's runtime folder.
#pragma once

#include <string>

#include "scratch_folder.h"

class OffscreenScreen {
 public:
  // Must run before the QApplication is made. 96 dpi, one device pixel to a
  // pixel (a test may scale it with QT_SCALE_FACTOR, as a desktop does).
  OffscreenScreen(int width, int height);

  const std::string& Folder() const { return folder_.path(); }

 private:
  tez_test::ScratchFolder folder_{"tez_offscreen."};
};
