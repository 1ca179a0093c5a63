#include "settings.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <dirent.h>
#include <grp.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "child_process.h"
#include "scratch_folder.h"
#include "two_users.h"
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
  const std::vector<std::u16string> expected = {
      u"Anagrama|Velocidad=10", u"Puzle|Velocidad Horizontal=4", u"Puzle|Velocidad Vertical=-1",
      u"Puzle|Ancho=8",         u"Puzle|Alto=5",
      u"Puzle|N\u00famero de Movimientos=25"};
  // Every write succeeding, then each one failing in turn: the writes stop
  // at the one that failed.
  for (std::size_t failing = 0; failing <= expected.size(); ++failing) {
    SCOPED_TRACE("failing write " + std::to_string(failing));
    std::vector<std::u16string> writes;
    const bool saved = SaveSettingsTo(settings, [&](std::u16string_view section,
                                                    std::u16string_view key,
                                                    std::u16string_view value) {
      writes.push_back(std::u16string(section) + u"|" + std::u16string(key) + u"=" +
                       std::u16string(value));
      return writes.size() != failing + 1;
    });
    EXPECT_EQ(saved, failing == expected.size());
    const std::size_t made = std::min(failing + 1, expected.size());
    EXPECT_EQ(writes, std::vector<std::u16string>(expected.begin(), expected.begin() + made));
  }
}

TEST(SaveSettings, TheMessageNamesTheSettingsAndThePath) {
  // The path's bytes are UTF-8, kept in IniPath as code-page characters.
  const std::u16string message =
      NotSavedMessage(toolkit::FromAnsi("/home/ni\xc3\xb1" "a/.config/tezsaver/tezsaver.INI"));
  EXPECT_NE(message.find(u"/home/ni\u00f1a/.config/tezsaver/tezsaver.INI"), std::u16string::npos);
  for (const std::u16string_view name : {kSectionMarquee, kSectionPuzzle, kKeyInterval, kKeyStepX,
                                         kKeyStepY, kKeyColumns, kKeyRows, kKeyMoves}) {
    EXPECT_NE(message.find(name), std::u16string::npos) << toolkit::ToUtf8(name);
  }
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
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_, ignored)) {
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(folder_.parent_path());
  }
  static std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string FileText() const { return FileText(iniBytes_); }
  static void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }
  // What the folder holds, so that a save is seen to leave nothing behind.
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::filesystem::path folder_;
  std::string iniBytes_;
  SaverSettingsRecord saved_;
};

constexpr char kSixDefaults[] =
    "[Anagrama]\nVelocidad=10\n[Puzle]\nVelocidad Horizontal=4\nVelocidad Vertical=1\n"
    "Ancho=8\nAlto=5\nN\xfamero de Movimientos=40\n";

TEST_F(SettingsFile, ReadsTheFileThroughTheLibrary) {
  Write(iniBytes_, "[Anagrama]\nVelocidad=25\n[Puzle]\nAncho=6\nAlto=3\nN\xfamero de Movimientos=7\n");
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
  EXPECT_TRUE(SaveSettings());
  EXPECT_EQ(FileText(), kSixDefaults);
  EXPECT_EQ(Listing(), std::vector<std::string>{"tezsaver.INI"});
}

TEST_F(SettingsFile, TheStartingProfileIsReadUntilTheOwnExists) {
  // An installed copy: the profile beside the program gives the values, the
  // user's own (in a folder not made yet) takes the save.
  const std::string starting = (folder_ / "beside.INI").string();
  Write(starting, "[Anagrama]\nVelocidad=50\n");
  const std::string own = (folder_ / "config" / "tezsaver" / "tezsaver.INI").string();
  SaverSettings.IniPath = toolkit::FromAnsi(own);
  SaverSettings.ReadIniPath = toolkit::FromAnsi(starting);
  LoadSettings();
  EXPECT_EQ(SaverSettings.TimerInterval, 50);
  EXPECT_TRUE(SaveSettings());
  EXPECT_EQ(FileText(own).substr(0, 25), "[Anagrama]\nVelocidad=50\n[");
  EXPECT_EQ(FileText(starting), "[Anagrama]\nVelocidad=50\n");
  EXPECT_EQ(std::filesystem::status(folder_ / "config").permissions(),
            std::filesystem::perms::owner_all);
}

TEST_F(SettingsFile, ASaveReplacesTheProfileOnceKeepingWhatElseItHolds) {
  const std::string before =
      "; mine\r\n[Otra]\r\nClave=1\r\n[Puzle]\r\nAncho = 6\r\n";
  Write(iniBytes_, before);
  std::filesystem::permissions(iniBytes_, std::filesystem::perms(0640));
  // A link to the profile stays a link: the file it names is saved.
  const std::string link = (folder_ / "link.INI").string();
  std::filesystem::create_symlink(iniBytes_, link);
  struct stat old {};
  ASSERT_EQ(::stat(iniBytes_.c_str(), &old), 0);
  SaverSettings = DefaultSaverSettings();
  SaverSettings.IniPath = toolkit::FromAnsi(link);
  SaverSettings.Columns = 9;
  ASSERT_TRUE(SaveSettings());
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(FileText(),
            "; mine\r\n[Otra]\r\nClave=1\r\n[Puzle]\r\nAncho = 9\r\nVelocidad Horizontal=4\r\n"
            "Velocidad Vertical=1\r\nAlto=5\r\nN\xfamero de Movimientos=40\r\n"
            "[Anagrama]\r\nVelocidad=10\r\n");
  struct stat now {};
  ASSERT_EQ(::stat(iniBytes_.c_str(), &now), 0);
  EXPECT_NE(now.st_ino, old.st_ino);  // one new file took the old one's place
  EXPECT_EQ(now.st_mode & 07777, 0640u);
  EXPECT_EQ(Listing(), (std::vector<std::string>{"link.INI", "tezsaver.INI"}));
}

TEST_F(SettingsFile, AProfileSpeltOtherwiseIsTheOneSaved) {
  // As the library reads it: the name in other letter case, when nothing has
  // the name asked for.
  const std::string spelt = (folder_ / "TEZSAVER.ini").string();
  Write(spelt, "[Anagrama]\nVelocidad=25\n[Otra]\nClave=1\n");
  LoadSettings();
  EXPECT_EQ(SaverSettings.TimerInterval, 25);
  ASSERT_TRUE(SaveSettings());
  EXPECT_EQ(Listing(), std::vector<std::string>{"TEZSAVER.ini"});
  EXPECT_EQ(FileText(spelt).rfind("[Anagrama]\nVelocidad=25\n[Otra]\nClave=1\n[Puzle]\n", 0), 0u)
      << FileText(spelt);
}

TEST_F(SettingsFile, ASaveThatCannotBeMadeLeavesEverythingAsItWas) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
  } cases[] = {
      // No write bit: read-only, whoever runs the program (the superuser too).
      {"a read-only profile",
       [](const std::string& path) {
         Write(path, "[Anagrama]\nVelocidad=50\n");
         std::filesystem::permissions(path, std::filesystem::perms(0444));
       }},
      {"a folder in the profile's place",
       [](const std::string& path) { std::filesystem::create_directory(path); }},
      {"a profile holding a NUL byte",
       [](const std::string& path) { Write(path, std::string("[Anagrama]\nVelocidad=5\0\n", 23)); }},
      {"a link to nowhere",
       [](const std::string& path) { std::filesystem::create_symlink("/nonexistent/x.INI", path); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(iniBytes_);
    c.make(iniBytes_);
    const std::string bytes = std::filesystem::is_regular_file(iniBytes_) ? FileText() : "";
    const std::vector<std::string> listing = Listing();
    SaverSettings = DefaultSaverSettings();
    SaverSettings.IniPath = toolkit::FromAnsi(iniBytes_);
    EXPECT_FALSE(SaveSettings());
    if (std::filesystem::is_regular_file(iniBytes_)) {
      EXPECT_EQ(FileText(), bytes);
    }
    EXPECT_EQ(Listing(), listing);
    std::error_code ignored;
    std::filesystem::permissions(iniBytes_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
}

// Run in a child with a limit on the size of any file it writes (and
// SIGXFSZ ignored, so that a write past it fails as on a full disk); the
// child's exit status says whether SaveSettings reported success.
bool SaveUnderFileSizeLimit(rlim_t bytes) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, bytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::_exit(SaveSettings() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(SettingsFile, ANearlyFullDiskSavesAllSixOrNone) {
  // The profile grows with each of the six writes. Whatever room is left,
  // the file holds all of the new values or is exactly as it was.
  const std::string before = "[Anagrama]\nVelocidad=50\n; " + std::string(300, '-') + "\n";
  SaverSettings = DefaultSaverSettings();
  SaverSettings.IniPath = toolkit::FromAnsi(iniBytes_);
  SaverSettings.Columns = 9;
  int saved = 0, refused = 0;
  for (rlim_t room = 0; room <= before.size() + 200; room += 7) {
    SCOPED_TRACE("room " + std::to_string(room));
    Write(iniBytes_, before);
    if (SaveUnderFileSizeLimit(room)) {
      ++saved;
      const std::string after = FileText();
      EXPECT_NE(after.find("Ancho=9\n"), std::string::npos);
      EXPECT_NE(after.find("N\xfamero de Movimientos=40\n"), std::string::npos);
    } else {
      ++refused;
      EXPECT_EQ(FileText(), before);
    }
    EXPECT_EQ(Listing(), std::vector<std::string>{"tezsaver.INI"});
  }
  EXPECT_GT(saved, 0);
  EXPECT_GT(refused, 0);
}

TEST_F(SettingsFile, AReadersLockDoesNotStopTheSave) {
  // The folder's and the profile's flock, as any reader may take them: the
  // writers' lock is another file, which a reader cannot open.
  Write(iniBytes_, "[Anagrama]\nVelocidad=50\n");
  const int folder = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int file = ::open(iniBytes_.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  ASSERT_GE(file, 0);
  ASSERT_EQ(::flock(folder, LOCK_EX), 0);
  ASSERT_EQ(::flock(file, LOCK_EX), 0);
  SaverSettings = DefaultSaverSettings();
  SaverSettings.IniPath = toolkit::FromAnsi(iniBytes_);
  SaverSettings.Columns = 9;
  const bool saved = SaveSettings();
  ::close(folder);
  ::close(file);
  EXPECT_TRUE(saved);
  EXPECT_NE(FileText().find("Ancho=9\n"), std::string::npos) << FileText();
  EXPECT_EQ(Listing(), std::vector<std::string>{"tezsaver.INI"});
}

// The superuser saving another user's profile: the copy beside it is given
// to the profile's owner, and takes its place as theirs.
TEST_F(SettingsFile, TheSuperusersSaveKeepsAnotherUsersProfileTheirs) {
  if (::geteuid() != 0) GTEST_SKIP() << "only the superuser may give a file away";
  Write(iniBytes_, "[Otra]\nClave=1\n");
  ASSERT_EQ(::chown(iniBytes_.c_str(), 65534, 65534), 0);
  SaverSettings = DefaultSaverSettings();
  SaverSettings.IniPath = toolkit::FromAnsi(iniBytes_);
  ASSERT_TRUE(SaveSettings());
  struct stat info {};
  ASSERT_EQ(::stat(iniBytes_.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 65534u);
  EXPECT_EQ(FileText().rfind("[Otra]\nClave=1\n[Anagrama]\n", 0), 0u) << FileText();
  EXPECT_EQ(Listing(), std::vector<std::string>{"tezsaver.INI"});
}

// A user of uid 65533 watches a folder that anyone may write, where a copy
// of the profile made for the in-place save once went, and puts its own file
// or a link to the user's private file in the copy's place as soon as one
// appears. The copy now goes only to a folder of the user's own, so the
// saves keep the user's text and the private file stays as it was.
TEST_F(SettingsFile, AnotherUserCannotReachTheScratchCopy) {
  namespace fs = std::filesystem;
  const fs::path top = folder_.parent_path();
  const fs::path shared = top / "runtime";  // anyone may write it, no sticky bit
  const fs::path temp = top / "tmp";
  const fs::path home = top / "home";
  for (const fs::path& made : {shared, temp, home}) fs::create_directory(made);
  fs::permissions(top, fs::perms(0755));
  fs::permissions(shared, fs::perms(0777));
  fs::permissions(temp, fs::perms(01777));
  const std::string secret = (home / "secret").string();
  Write(secret, "mine alone\n");
  ASSERT_EQ(::chown(home.c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chown(secret.c_str(), 65534, 65534), 0);
  ::chmod(secret.c_str(), 0600);
  const std::string start = "[Otra]\nClave=1\n[Puzle]\nAncho=6\n";
  const std::string other = (top / "other.INI").string();
  Write(other, "[Ajeno]\nDe=otro\n");

  struct Case {
    const char* name;
    bool link;
  } cases[] = {{"the other user's file", false}, {"a link to the user's private file", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(iniBytes_, start);
    ASSERT_EQ(::chown(iniBytes_.c_str(), 65534, 65534), 0);
    ::chmod(iniBytes_.c_str(), 0644);
    fs::permissions(folder_, fs::perms(0755));  // the folder refuses the user's new files

    int stop[2];
    ASSERT_EQ(::pipe(stop), 0);
    const pid_t attacker = tez_test::StartChild([&] {
      ::close(stop[1]);
      if (::setgroups(0, nullptr) != 0 || ::setgid(65533) != 0 || ::setuid(65533) != 0) return 1;
      ::fcntl(stop[0], F_SETFL, O_NONBLOCK);
      int swaps = 0;
      for (int round = 0;; ++round) {
        char byte;
        if (::read(stop[0], &byte, 1) == 0) break;
        DIR* listing = ::opendir(shared.c_str());
        if (listing == nullptr) return 2;
        while (const dirent* entry = ::readdir(listing)) {
          const std::string name = entry->d_name;
          if (name.rfind("tezsaver-", 0) != 0) continue;
          const std::string victim = (shared / name).string();
          const std::string mine = (shared / std::string("x").append(std::to_string(round))).string();
          const bool planted = c.link ? ::symlink(secret.c_str(), mine.c_str()) == 0
                                      : fs::copy_file(other, mine, fs::copy_options::overwrite_existing);
          if (planted && ::rename(mine.c_str(), victim.c_str()) == 0) ++swaps;
        }
        ::closedir(listing);
      }
      return swaps == 0 ? 0 : 3;
    });
    ASSERT_GT(attacker, 0);
    ::close(stop[0]);
    const int saver = tez_test::RunInChild([&] {
      if (!tez_test::GiveUpRoot()) return tez_test::kChildSkipped;
      ::setenv("XDG_RUNTIME_DIR", shared.c_str(), 1);
      ::setenv("TMPDIR", temp.c_str(), 1);
      for (std::int16_t columns = 7; columns < 10; ++columns) {
        SaverSettings = DefaultSaverSettings();
        SaverSettings.IniPath = toolkit::FromAnsi(iniBytes_);
        SaverSettings.Columns = columns;
        if (!SaveSettings()) return 10 + columns;
      }
      return 0;
    });
    ::close(stop[1]);
    const int swaps = tez_test::WaitForChild(attacker);
    if (saver == tez_test::kChildSkipped) GTEST_SKIP() << "cannot give up root here";
    EXPECT_EQ(saver, 0);
    EXPECT_EQ(swaps, 0) << "a scratch copy appeared in the folder anyone may write";
    const std::string saved = FileText();
    EXPECT_EQ(saved.rfind("[Otra]\nClave=1\n[Puzle]\nAncho=9\n", 0), 0u) << saved;
    EXPECT_EQ(saved.find("Ajeno"), std::string::npos) << saved;
    EXPECT_EQ(FileText(secret), "mine alone\n");
    EXPECT_EQ(Listing(), std::vector<std::string>{"tezsaver.INI"});
    // Nothing is left in the user's own folder either.
    const fs::path own = temp / "tezsaver-65534";
    EXPECT_TRUE(fs::is_empty(own)) << fs::begin(fs::directory_iterator(own))->path();
    fs::permissions(folder_, fs::perms::owner_all);
  }
}

// "/C" in a folder that anyone may write and that has the sticky bit, where
// another user (two_users.h) made a name first: a link to the victim's own
// file there, on the way or in another letter case, a link to /dev/zero, a
// FIFO, a profile of that user's held locked, lock files of every mode with
// a reader's locks on the victim's profile. No save goes anywhere but into a
// file of the victim's at the profile's name; a refused one changes nothing
// and its box says why.
TEST_F(SettingsFile, AnotherUsersNamesNeverRedirectOrStallASave) {
  if (!tez_test::CanActAsOtherUsers()) GTEST_SKIP() << "needs root to act as two other users";
  namespace fs = std::filesystem;
  const fs::path top = folder_.parent_path();
  const std::string shared = (top / "compartida").string();
  const std::string home = (top / "casa").string();
  fs::permissions(top, fs::perms(0755));
  fs::create_directory(shared);
  fs::permissions(shared, fs::perms(01777));
  fs::create_directory(home);
  Write(home + "/notas.txt", "mine alone\n");
  for (const std::string& path : {home, home + "/notas.txt"}) {
    ASSERT_EQ(::chown(path.c_str(), tez_test::kVictim, tez_test::kVictim), 0);
  }
  ::chmod(home.c_str(), 0700);
  ::chmod((home + "/notas.txt").c_str(), 0600);
  const std::string start = "[Otra]\nClave=1\n";
  const std::u16string linkText = u"enlace simb\u00f3lico de otro usuario";
  const std::u16string fileText = u"es de otro usuario";
  auto link = [](const std::string& target, const std::string& name) {
    return ::symlink(target.c_str(), name.c_str()) == 0;
  };
  auto readersLocks = [](const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    struct flock range {};
    range.l_type = F_RDLCK;
    range.l_whence = SEEK_SET;
    return fd >= 0 && ::flock(fd, LOCK_SH) == 0 && ::fcntl(fd, F_OFD_SETLK, &range) == 0;
  };
  auto lockFileFirst = [&](mode_t mode) {
    return [&, mode](const std::string& profile) {
      const std::string lock = shared + "/.tezsaver.ini.lock";
      const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_EXCL, mode);
      if (fd < 0 || ::fchmod(fd, mode) != 0 || ((mode & 0006) != 0 && ::flock(fd, LOCK_EX) != 0)) {
        return false;
      }
      return readersLocks(profile);
    };
  };
  struct Case {
    const char* name;
    const char* profile;  // in the shared folder
    std::function<bool(const std::string& profile)> make;  // as the other user
    bool saved;
    std::u16string said;  // what the box says when not saved
  } cases[] = {
      {"a planted link", "tezsaver.INI",
       [&](const std::string& profile) { return link(home + "/notas.txt", profile); }, false,
       linkText},
      {"a planted link to a folder on the way", "carpeta/tezsaver.INI",
       [&](const std::string&) { return link(home, shared + "/carpeta"); }, false, linkText},
      {"a planted link of another letter case", "tezsaver.INI",
       [&](const std::string&) { return link(home + "/notas.txt", shared + "/TEZSAVER.ini"); },
       true, {}},
      {"a planted link to /dev/zero", "tezsaver.INI",
       [&](const std::string& profile) { return link("/dev/zero", profile); }, false, linkText},
      {"a planted FIFO", "tezsaver.INI",
       [](const std::string& profile) {
         return ::mkfifo(profile.c_str(), 0666) == 0 && ::chmod(profile.c_str(), 0666) == 0;
       },
       false, fileText},
      {"another user's profile, held locked", "tezsaver.INI",
       [](const std::string& profile) {
         const int fd = ::open(profile.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
         struct flock range {};
         range.l_type = F_WRLCK;
         range.l_whence = SEEK_SET;
         return fd >= 0 && ::fchmod(fd, 0666) == 0 && ::write(fd, "[A]\n", 4) == 4 &&
                ::fcntl(fd, F_OFD_SETLK, &range) == 0 && ::flock(fd, LOCK_EX) == 0;
       },
       false, fileText},
      {"a lock file first, mode 0600", "tezsaver.INI", lockFileFirst(0600), true, {}},
      {"a lock file first, mode 0644", "tezsaver.INI", lockFileFirst(0644), true, {}},
      {"a lock file first, mode 0666, held", "tezsaver.INI", lockFileFirst(0666), true, {}},
      {"a lock file first, mode 0200", "tezsaver.INI", lockFileFirst(0200), true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string profile = shared + "/" + c.profile;
    const bool theirs = std::string(c.name).find("lock file") == std::string::npos;
    if (!theirs) {
      // The victim's own profile, there first, which the other user may read.
      Write(profile, start);
      ASSERT_EQ(::chown(profile.c_str(), tez_test::kVictim, tez_test::kVictim), 0);
      ::chmod(profile.c_str(), 0644);
    }
    int made = 0;
    const pid_t other =
        tez_test::StartHolding(tez_test::kOtherUser, [&] { return c.make(profile); }, made);
    if (made == tez_test::kChildSkipped) GTEST_SKIP() << "cannot act as other users here";
    ASSERT_GT(other, 0) << "the case could not be made: status " << made;
    std::error_code ignored;
    const std::string victimsBefore = tez_test::FolderState(home);
    const std::vector<std::string> namesBefore = tez_test::EntryNames(shared);
    // 10: saved; 11: refused, the box saying why; 12: refused, the box
    // saying something else.
    const int status = tez_test::RunAsUser(tez_test::kVictim, [&] {
      ::alarm(120);
      SaverSettings = DefaultSaverSettings();
      SaverSettings.IniPath = toolkit::FromAnsi(profile);
      SaverSettings.Columns = 9;
      if (SaveSettings()) return 10;
      return NotSavedMessage(SaverSettings.IniPath).find(c.said) != std::u16string::npos ? 11 : 12;
    });
    ::kill(other, SIGKILL);
    tez_test::WaitForChild(other);
    if (status == tez_test::kChildSkipped) GTEST_SKIP() << "cannot act as other users here";
    EXPECT_EQ(status, c.saved ? 10 : 11);
    EXPECT_EQ(tez_test::FolderState(home), victimsBefore);
    if (c.saved) {
      const std::string saved = FileText((fs::path(shared) / "tezsaver.INI").string());
      EXPECT_NE(saved.find("Ancho=9\n"), std::string::npos) << saved;
      struct stat info {};
      ASSERT_EQ(::lstat((shared + "/tezsaver.INI").c_str(), &info), 0);
      EXPECT_TRUE(S_ISREG(info.st_mode));
      EXPECT_EQ(info.st_uid, tez_test::kVictim);
      if (!theirs) {
        EXPECT_EQ(saved.rfind(start, 0), 0u) << saved;
      }
    } else {
      EXPECT_EQ(tez_test::EntryNames(shared), namesBefore) << "something was made";
    }
    for (const std::string& name : tez_test::EntryNames(shared)) {
      fs::remove(fs::path(shared) / name, ignored);
    }
  }
}

// The same with the other user putting a link to the victim's file in the
// profile's place whenever the name is free, in a loop, while the victim
// saves in a loop, removing its own profile before each save so that the
// name is free as often as can be: each save makes a profile of the
// victim's own or is refused, and the victim's file never changes.
TEST_F(SettingsFile, ALinkSwappedInALoopNeverRedirectsASave) {
  if (!tez_test::CanActAsOtherUsers()) GTEST_SKIP() << "needs root to act as two other users";
  namespace fs = std::filesystem;
  const fs::path top = folder_.parent_path();
  const std::string shared = (top / "compartida").string();
  const std::string notes = (top / "notas.txt").string();
  fs::permissions(top, fs::perms(0755));
  fs::create_directory(shared);
  fs::permissions(shared, fs::perms(01777));
  Write(notes, "mine alone\n");
  ASSERT_EQ(::chown(notes.c_str(), tez_test::kVictim, tez_test::kVictim), 0);
  ::chmod(notes.c_str(), 0600);
  const std::string profile = shared + "/tezsaver.INI";
  const tez_test::SharedRaceCounters progress;
  const pid_t other = tez_test::StartAsUser(tez_test::kOtherUser, [&] {
    const std::string fresh = shared + "/.nuevo";
    for (int round = 0; !progress->stop; ++round) {
      ::unlink(fresh.c_str());
      if (::symlink(notes.c_str(), fresh.c_str()) == 0 && ::rename(fresh.c_str(), profile.c_str()) == 0) {
        ++progress->planted;
      }
      if (round % 3 == 0) ::unlink(profile.c_str());  // its own link, if it is there
      ++progress->rounds;
    }
    return 0;
  });
  ASSERT_GT(other, 0);
  // 0: every save made the victim's own profile or was refused; 2: a save
  // left no profile of the victim's; 3: a refused save did not say why.
  const int victim = tez_test::RunAsUser(tez_test::kVictim, [&] {
    ::alarm(240);
    int saved = 0;
    for (int round = 0; round < 100 || progress->rounds < 100 || saved == 0; ++round) {
      ::unlink(profile.c_str());
      SaverSettings = DefaultSaverSettings();
      SaverSettings.IniPath = toolkit::FromAnsi(profile);
      SaverSettings.Columns = static_cast<std::int16_t>(2 + round % 10);
      if (!SaveSettings()) continue;
      ++saved;
      struct stat info {};
      if (::lstat(profile.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
          info.st_uid != tez_test::kVictim) {
        return 2;
      }
    }
    return 0;
  });
  progress->stop = true;
  const int status = tez_test::WaitForChild(other);
  if (victim == tez_test::kChildSkipped || status == tez_test::kChildSkipped) {
    GTEST_SKIP() << "cannot act as other users here";
  }
  EXPECT_EQ(victim, 0);
  EXPECT_GT(progress->planted, 0) << "the other user never got a link in";
  EXPECT_EQ(FileText(notes), "mine alone\n");
  // Nothing of the saves is left but a profile, or the other user's link.
  for (const std::string& name : tez_test::EntryNames(shared)) {
    EXPECT_TRUE(name == "tezsaver.INI" || name == ".nuevo") << name;
  }
}

// A file the library would not read is refused before anything is copied:
// a 1 GB sparse profile costs the save neither memory nor a write, and the
// box says why. The child measures its own peak memory and time.
TEST_F(SettingsFile, AProfileTheLibraryWouldNotReadIsRefusedAtOnce) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
  } cases[] = {
      {"1 GB, sparse",
       [](const std::string& path) {
         Write(path, "[Anagrama]\nVelocidad=50\n");
         std::filesystem::resize_file(path, 1ull << 30);
       }},
      {"a NUL byte", [](const std::string& path) { Write(path, std::string("[A]\nk=\0\n", 8)); }},
      {"a UTF-16 mark", [](const std::string& path) { Write(path, "\xff\xfe[\0A\0]\0"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.make(iniBytes_);
    struct stat before {};
    ASSERT_EQ(::stat(iniBytes_.c_str(), &before), 0);
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const int status = tez_test::RunInChild([&] {
      const long startKb = tez_test::PeakResidentKilobytes();
      const auto start = std::chrono::steady_clock::now();
      SaverSettings = DefaultSaverSettings();
      SaverSettings.IniPath = toolkit::FromAnsi(iniBytes_);
      const bool saved = SaveSettings();
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      const long grownKb = tez_test::PeakResidentKilobytes() - startKb;
      const std::string line = std::to_string(grownKb) + " " + std::to_string(seconds) + "\n";
      (void)!::write(report[1], line.data(), line.size());
      return saved ? 1 : 0;
    });
    ::close(report[1]);
    char text[64] = {};
    (void)!::read(report[0], text, sizeof text - 1);
    ::close(report[0]);
    long grownKb = -1;
    double seconds = -1;
    std::sscanf(text, "%ld %lf", &grownKb, &seconds);
    std::printf("%s: refused after %.3f s, peak memory grown by %ld KB\n", c.name, seconds, grownKb);
    EXPECT_EQ(status, 0) << "the save reported success";
    EXPECT_GE(grownKb, 0);
    EXPECT_LT(grownKb, 64 * 1024) << "the profile was read into memory";
    struct stat after {};
    ASSERT_EQ(::stat(iniBytes_.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(after.st_blocks, before.st_blocks) << "the profile was written";
    EXPECT_EQ(Listing(), std::vector<std::string>{"tezsaver.INI"});
    const std::u16string message = NotSavedMessage(toolkit::FromAnsi(iniBytes_));
    EXPECT_NE(message.find(u"no es un fichero de ajustes que se pueda leer"), std::u16string::npos);
    EXPECT_NE(message.find(u"16 MB"), std::u16string::npos);
    EXPECT_EQ(message.find(u"espacio en el disco"), std::u16string::npos);
  }
}

// Saves killed at random moments leave the profile whole (as it was, or with
// one save's six values) and leave their scratch copies (and the library's
// temporary and lock files of them); the next whole save removes every one
// of them, beside the profile and in the user's own folder, and keeps what
// is not theirs.
TEST_F(SettingsFile, AWholeSaveRemovesWhatKilledSavesLeft) {
  namespace fs = std::filesystem;
  const fs::path top = folder_.parent_path();
  const fs::path temp = top / "tmp";
  fs::create_directory(temp);
  fs::permissions(top, fs::perms(0755));
  fs::permissions(temp, fs::perms(01777));
  const fs::path own = temp / "tezsaver-65534";
  struct Case {
    const char* name;
    bool inPlace;  // the profile's folder refuses new files
  } cases[] = {{"beside the profile", false}, {"in the user's own folder", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::permissions(folder_, fs::perms(0777));
    Write(iniBytes_, "[Otra]\nClave=1\n; " + std::string(20000, '-') + "\n");
    ASSERT_EQ(::chown(iniBytes_.c_str(), 65534, 65534), 0);
    // Not ours: another program's file of the same look, and a folder.
    const std::string foreign = (folder_ / ".tezsaver.INI.save-1-0000000G").string();
    Write(foreign, "keep");
    if (c.inPlace) fs::permissions(folder_, fs::perms(0755));
    auto saveAsUser = [&](std::int16_t columns) {
      if (!tez_test::GiveUpRoot()) return tez_test::kChildSkipped;
      ::setenv("XDG_RUNTIME_DIR", "", 1);
      ::setenv("TMPDIR", temp.c_str(), 1);
      SaverSettings = DefaultSaverSettings();
      SaverSettings.IniPath = toolkit::FromAnsi(iniBytes_);
      SaverSettings.Columns = columns;
      return SaveSettings() ? 0 : 1;
    };
    const std::string start = FileText();
    for (int kill = 0; kill < 40; ++kill) {
      const pid_t saver = tez_test::StartChild([&] {
        for (std::int16_t round = 0;; ++round) (void)saveAsUser(static_cast<std::int16_t>(7 + round % 2));
        return 0;
      });
      ASSERT_GT(saver, 0);
      ::usleep(static_cast<useconds_t>(2000 + (kill * 7919) % 20000));
      ::kill(saver, SIGKILL);
      tez_test::WaitForChild(saver);
      // Whole after every kill: as it was, or one save's six values.
      const std::string now = FileText();
      if (now != start) {
        const bool seven = now.find("Ancho=7\n") != std::string::npos;
        const bool eight = now.find("Ancho=8\n") != std::string::npos;
        EXPECT_TRUE(seven != eight && now.rfind(start, 0) == 0 &&
                    now.find("N\xfamero de Movimientos=40\n") != std::string::npos)
            << "after kill " << kill << ":\n"
            << now;
      }
    }
    const fs::path where = c.inPlace ? own : folder_;
    const auto present = std::distance(fs::directory_iterator(where), fs::directory_iterator());
    std::printf("%s: %d files in the folder after 40 killed saves\n", c.name,
                static_cast<int>(present));
    const int status = tez_test::RunInChild([&] { return saveAsUser(9); });
    if (status == tez_test::kChildSkipped) GTEST_SKIP() << "cannot give up root here";
    EXPECT_EQ(status, 0);
    const std::string saved = FileText();
    EXPECT_EQ(saved.rfind("[Otra]\nClave=1\n", 0), 0u);
    EXPECT_NE(saved.find("Ancho=9\n"), std::string::npos);
    fs::permissions(folder_, fs::perms(0777));
    EXPECT_EQ(Listing(), (std::vector<std::string>{".tezsaver.INI.save-1-0000000G", "tezsaver.INI"}));
    EXPECT_TRUE(!fs::exists(own) || fs::is_empty(own));
    fs::remove(foreign);
  }
}

}  // namespace
