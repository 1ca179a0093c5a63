#include "settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/toolkit.h"

namespace {

using Profile = std::map<std::u16string, std::u16string>;  // key -> value, sections apart by key

struct Expected {
  std::int16_t interval, stepX, stepY, columns, rows, moves;
};

SaverSettingsRecord LoadFrom(const Profile& profile) {
  SaverSettingsRecord settings;
  LoadSettingsFrom(settings, [&](std::u16string_view section, std::u16string_view key) {
    // "Velocidad" lives in "Anagrama", every other key in "Puzle".
    if ((key == kKeyInterval) != (section == kSectionMarquee)) return std::u16string();
    auto found = profile.find(std::u16string(key));
    return found == profile.end() ? std::u16string() : found->second;
  });
  return settings;
}

TEST(LoadSettings, DefaultsAndRanges) {
  const std::pair<Profile, Expected> cases[] = {
      {{}, {10, 4, 1, 8, 5, 40}},
      // The default move count comes from the grid as read, before ranges.
      {{{u"Ancho", u"30"}, {u"Alto", u"2"}}, {10, 4, 1, 8, 2, 60}},
      {{{u"Ancho", u"0"}}, {10, 4, 1, 8, 5, 40}},
      {{{u"Ancho", u"1"}}, {10, 4, 1, 8, 5, 5}},
      {{{u"Ancho", u"25"}}, {10, 4, 1, 8, 5, 125}},
      {{{u"Velocidad", u"0"}}, {10, 4, 1, 8, 5, 40}},
      {{{u"Velocidad", u"5000"}}, {5000, 4, 1, 8, 5, 40}},
      {{{u"Velocidad Horizontal", u"51"}}, {10, 4, 1, 8, 5, 40}},
      {{{u"Velocidad Horizontal", u"50"}}, {10, 50, 1, 8, 5, 40}},
      {{{u"Velocidad Vertical", u"0.4"}}, {10, 4, 1, 8, 5, 40}},
      {{{u"Velocidad Vertical", u"0.6"}}, {10, 4, 1, 8, 5, 40}},
      {{{u"Velocidad Vertical", u"1.5"}}, {10, 4, 2, 8, 5, 40}},
      {{{u"Alto", u"7.5"}}, {10, 4, 1, 8, 8, 64}},
      {{{u"Alto", u"6.5"}}, {10, 4, 1, 8, 6, 48}},
      {{{u"Alto", u" 7"}}, {10, 4, 1, 8, 7, 56}},
      {{{u"Alto", u"-3"}, {u"Ancho", u"abc"}}, {10, 4, 1, 8, 5, 40}},
      {{{std::u16string(kKeyMoves), u"500"}}, {10, 4, 1, 8, 5, 500}},
      {{{std::u16string(kKeyMoves), u"0"}, {u"Ancho", u"3"}}, {10, 4, 1, 3, 5, 15}},
      // Beyond 16 bits: unusable, so the default; a product past 32767 is held at 32767.
      {{{u"Velocidad", u"40000"}}, {10, 4, 1, 8, 5, 40}},
      {{{std::u16string(kKeyMoves), u"70000"}}, {10, 4, 1, 8, 5, 40}},
      {{{u"Ancho", u"20000"}, {u"Alto", u"300"}}, {10, 4, 1, 8, 5, 32767}},
      {{{u"Velocidad", u"&H20"}}, {10, 4, 1, 8, 5, 40}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    const SaverSettingsRecord s = LoadFrom(cases[i].first);
    const Expected& e = cases[i].second;
    EXPECT_EQ(s.TimerInterval, e.interval);
    EXPECT_EQ(s.StepX, e.stepX);
    EXPECT_EQ(s.StepY, e.stepY);
    EXPECT_EQ(s.Columns, e.columns);
    EXPECT_EQ(s.Rows, e.rows);
    EXPECT_EQ(s.Moves, e.moves);
  }
}

TEST(SaveSettings, WritesTheSixValuesInOrderAsTheyStand) {
  SaverSettingsRecord settings;
  settings.TimerInterval = 10;
  settings.StepX = 4;
  settings.StepY = -1;  // not normalised again
  settings.Columns = 8;
  settings.Rows = 5;
  settings.Moves = 25;
  std::vector<std::u16string> writes;
  SaveSettingsTo(settings, [&](std::u16string_view section, std::u16string_view key,
                               std::u16string_view value) {
    writes.push_back(std::u16string(section) + u"|" + std::u16string(key) + u"=" +
                     std::u16string(value));
  });
  const std::vector<std::u16string> expected = {
      u"Anagrama|Velocidad=10", u"Puzle|Velocidad Horizontal=4", u"Puzle|Velocidad Vertical=-1",
      u"Puzle|Ancho=8",         u"Puzle|Alto=5",
      u"Puzle|N\u00famero de Movimientos=25"};
  EXPECT_EQ(writes, expected);
}

// Through the real library beside the test, on a file in a folder whose name
// is not ASCII: the path must reach the library byte for byte.
class SettingsFile : public testing::Test {
 protected:
  void SetUp() override {
    char folderTemplate[] = "/tmp/settings_test.XXXXXX";
    folder_ = mkdtemp(folderTemplate);
    folder_ /= "carpeta \xc3\xb1";  // UTF-8, as the file system names it
    std::filesystem::create_directory(folder_);
    iniBytes_ = (folder_ / "tezsaver.INI").string();
    saved_ = SaverSettings;
    SaverSettings = {};
    SaverSettings.IniPath = toolkit::FromAnsi(iniBytes_);
  }
  void TearDown() override {
    SaverSettings = saved_;
    std::filesystem::remove_all(folder_.parent_path());
  }
  std::string FileText() const {
    std::ifstream in(iniBytes_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::filesystem::path folder_;
  std::string iniBytes_;
  SaverSettingsRecord saved_;
};

TEST_F(SettingsFile, ReadsTheFileThroughTheLibrary) {
  std::ofstream(iniBytes_, std::ios::binary)
      << "[Anagrama]\nVelocidad=25\n[Puzle]\nAncho=6\nAlto=3\nN\xfamero de Movimientos=7\n";
  LoadSettings();
  EXPECT_EQ(SaverSettings.TimerInterval, 25);
  EXPECT_EQ(SaverSettings.Columns, 6);
  EXPECT_EQ(SaverSettings.Rows, 3);
  EXPECT_EQ(SaverSettings.Moves, 7);
  EXPECT_EQ(SaverSettings.IniPath, toolkit::FromAnsi(iniBytes_));
}

TEST_F(SettingsFile, NoFileGivesDefaultsAndSavingCreatesItInOrder) {
  LoadSettings();
  EXPECT_FALSE(std::filesystem::exists(iniBytes_));
  SaveSettings();
  EXPECT_EQ(FileText(),
            "[Anagrama]\nVelocidad=10\n[Puzle]\nVelocidad Horizontal=4\nVelocidad Vertical=1\n"
            "Ancho=8\nAlto=5\nN\xfamero de Movimientos=40\n");
}

}  // namespace
