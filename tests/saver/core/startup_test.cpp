#include "startup.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "toolkit/system.h"
#include "toolkit/toolkit.h"

namespace {

// The command line of a program started with these arguments.
std::u16string CommandLineOf(std::vector<std::string> arguments) {
  std::vector<char*> argv{const_cast<char*>("tezsaver")};
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return toolkit::system::CommandLineText(static_cast<int>(argv.size() - 1), argv.data());
}

TEST(Startup, CommandLineModes) {
  const std::pair<std::vector<std::string>, StartMode> cases[] = {
      {{"/S"}, StartMode::kSaver},       {{"/s"}, StartMode::kSaver},
      {{"/C"}, StartMode::kConfig},      {{"/c"}, StartMode::kConfig},
      {{"/S", "/P"}, StartMode::kNothing}, {{"/S:1"}, StartMode::kNothing},
      {{"/c:1234"}, StartMode::kNothing}, {{"/P", "1234"}, StartMode::kNothing},
      {{}, StartMode::kNothing},         {{""}, StartMode::kNothing},
      {{" /S"}, StartMode::kNothing},    {{"/S", ""}, StartMode::kNothing},
      {{"--help"}, StartMode::kHelp},    {{"--version"}, StartMode::kVersion},
      {{"--HELP"}, StartMode::kNothing},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    EXPECT_EQ(ModeOf(CommandLineOf(cases[i].first)), cases[i].second);
  }
  EXPECT_EQ(CommandLineOf({"/P", "1234"}), u"/P 1234");
  EXPECT_EQ(CommandLineOf({"/c", "N\xc3\xbamero"}), u"/c N\u00famero");
  EXPECT_EQ(UpperCase(u"/s \u00fa\u00ff"), u"/S \u00da\u0178");
}

TEST(Startup, IniPathBesideTheProgram) {
  EXPECT_EQ(IniPathFor("/opt/tez", "tezsaver"), u"/opt/tez/tezsaver.INI");
  EXPECT_EQ(IniPathFor("/", "tezsaver"), u"/tezsaver.INI");
  // Path bytes are kept: "ñ" in UTF-8 is two bytes, read back as two characters.
  EXPECT_EQ(toolkit::ToAnsi(IniPathFor("/home/\xc3\xb1", "tezsaver")), "/home/\xc3\xb1/tezsaver.INI");
  // The program's own: its folder and its name without the extension.
  EXPECT_EQ(toolkit::system::ProgramName(), "saver_core_test");
  EXPECT_EQ(toolkit::system::JoinPath(toolkit::system::ProgramDirectory(), "saver_core_test"),
            toolkit::system::ProgramPath());
}

// Sets an environment variable for the length of a test.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    Set(value);
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;
  ~ScopedVariable() { Set(old_ ? old_->c_str() : nullptr); }
  void Set(const char* value) {
    if (value != nullptr) {
      setenv(name_, value, 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The profile's place, from what the user may write. The superuser may
// write any folder, so a read-only folder is tried only by other users here
// (the end-to-end tests run the program as one).
TEST(Startup, TheProfileLivesWhereTheUserMayWriteIt) {
  char folderTemplate[] = "/tmp/startup_test.XXXXXX";
  const std::filesystem::path root = mkdtemp(folderTemplate);
  const std::filesystem::path program = root / "program";
  const std::filesystem::path config = root / "config";
  std::filesystem::create_directories(program);
  const ScopedVariable configHome("XDG_CONFIG_HOME", config.c_str());
  const std::u16string beside = toolkit::FromAnsi((program / "tezsaver.INI").string());
  const std::u16string own = toolkit::FromAnsi((config / "tezsaver" / "tezsaver.INI").string());
  auto located = [&] {
    const ProfileLocation where = LocateProfile(program.string(), "tezsaver");
    return std::make_pair(where.iniPath, where.readIniPath);
  };
  using Expected = std::pair<std::u16string, std::u16string>;

  // A built or copied tree: the folder, then the file beside the program.
  EXPECT_EQ(located(), Expected(beside, u""));
  std::ofstream(program / "tezsaver.INI") << "[Anagrama]\nVelocidad=50\n";
  EXPECT_EQ(located(), Expected(beside, u""));
  // A read-only profile: the user's own, read from it until it exists.
  std::filesystem::permissions(program / "tezsaver.INI", std::filesystem::perms(0444));
  EXPECT_EQ(located(), Expected(own, beside));
  std::filesystem::create_directories(config / "tezsaver");
  std::ofstream(config / "tezsaver" / "tezsaver.INI") << "[Anagrama]\nVelocidad=20\n";
  EXPECT_EQ(located(), Expected(own, u""));
  if (geteuid() != 0) {
    std::filesystem::remove(program / "tezsaver.INI");
    std::filesystem::permissions(program, std::filesystem::perms(0555));
    EXPECT_EQ(located(), Expected(own, u""));
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  }
  std::filesystem::remove_all(root);
}

TEST(Startup, TheUsersSettingsFolder) {
  // $XDG_CONFIG_HOME when absolute, else ~/.config; a relative path is no
  // setting at all.
  const struct {
    const char* configHome;
    const char* home;
    std::string expected;
  } cases[] = {
      {"/x/config", "/h", "/x/config"},
      {nullptr, "/h", "/h/.config"},
      {"", "/h", "/h/.config"},
      {"relative/config", "/h/", "/h/.config"},
  };
  ScopedVariable configHome("XDG_CONFIG_HOME", nullptr);
  ScopedVariable home("HOME", nullptr);
  for (const auto& c : cases) {
    configHome.Set(c.configHome);
    home.Set(c.home);
    EXPECT_EQ(toolkit::system::UserConfigDirectory(), c.expected) << (c.configHome ? c.configHome : "unset");
  }
}

TEST(Startup, SecondCopyOfTheSameProgramIsRefused) {
  char folderTemplate[] = "/tmp/startup_test.XXXXXX";
  const std::string folder = mkdtemp(folderTemplate);
  setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  // flock belongs to the open file, so a second open in this process is
  // refused as a second process would be.
  using toolkit::system::AcquireSingleInstance;
  EXPECT_TRUE(AcquireSingleInstance("/bin/sh"));
  EXPECT_FALSE(AcquireSingleInstance("/bin/sh"));
  EXPECT_TRUE(AcquireSingleInstance("/bin/true"));
  std::filesystem::remove_all(folder);
}

}  // namespace
