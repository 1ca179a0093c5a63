#include "offscreen_screen.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

OffscreenScreen::OffscreenScreen(int width, int height) {
  std::string pattern = (std::filesystem::temp_directory_path() / "tez_offscreen.XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no scratch folder");
  folder_ = pattern;
  const std::string screens = folder_ + "/screens.json";
  std::ofstream(screens) << R"({"screens": [{"name": "test", "x": 0, "y": 0, "width": )" << width
                         << R"(, "height": )" << height
                         << R"(, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
  setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens).c_str(), 1);
  setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
}

OffscreenScreen::~OffscreenScreen() {
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}
