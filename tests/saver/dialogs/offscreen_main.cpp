// Runs the dialogs' tests on Qt's offscreen platform with one screen of 800 x
// 600 pixels at 96 dpi, 12000 x 9000 twips, in a private runtime folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "display/credits.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  char folderTemplate[] = "/tmp/dialogs_test.XXXXXX";
  const char* folder = mkdtemp(folderTemplate);
  if (folder == nullptr) return 2;
  std::string screens = std::string(folder) + "/screens.json";
  std::ofstream(screens) << R"({"screens": [{"name": "test", "x": 0, "y": 0, "width": 800,
      "height": 600, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
  std::string platform = "offscreen:configfile=" + screens;
  setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", folder, 1);
  QApplication application(argc, argv);
  InitCreditTexts();
  int status = RUN_ALL_TESTS();
  std::filesystem::remove_all(folder);
  return status;
}
