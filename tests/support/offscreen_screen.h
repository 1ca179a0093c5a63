// Qt's offscreen platform with one screen of a given size, for tests that run
// real windows without a display: a private folder (removed at the end) holds
// the screens file, and becomes the runtime folder of the test.
#pragma once

#include <string>

class OffscreenScreen {
 public:
  // Must run before the QApplication is made. 96 dpi, one device pixel to a
  // pixel (a test may scale it with QT_SCALE_FACTOR, as a desktop does).
  OffscreenScreen(int width, int height);
  OffscreenScreen(const OffscreenScreen&) = delete;
  OffscreenScreen& operator=(const OffscreenScreen&) = delete;
  ~OffscreenScreen();

  const std::string& Folder() const { return folder_; }

 private:
  std::string folder_;
};
