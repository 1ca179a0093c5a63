/*
 * Describes one screen in a file and points Qt to it through the environment.
 */
#include "offscreen_screen.h"

#include <stdlib.h>

#include <fstream>

OffscreenScreen::OffscreenScreen(int width, int height) {
  const std::string screens = folder_.Path("screens.json");
  // The temporary stream closes with this statement, so the file is complete before its path is
  // published.
  std::ofstream(screens) << R"({"screens": [{"name": "test", "x": 0, "y": 0, "width": )" << width
                         << R"(, "height": )" << height
                         << R"(, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
  setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens).c_str(), 1);
  setenv("XDG_RUNTIME_DIR", folder_.path().c_str(), 1);
}
