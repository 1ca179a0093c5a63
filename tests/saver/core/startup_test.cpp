#include "startup.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

#include "hosting.h"
#include "scoped_variable.h"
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

// After "/S", the forms that the screen-saver daemons' settings programs pass;
// everything else is read as before.
TEST(Startup, TheDaemonsSettingsForms) {
  const struct {
    std::vector<std::string> arguments;
    StartMode mode;
    std::optional<std::u16string> window;
  } cases[] = {
      {{"/S", "--window-id", "0x2800005"}, StartMode::kSaver, u"0x2800005"},
      {{"/s", "-window-id", "41943045"}, StartMode::kSaver, u"41943045"},
      // The id as given: whether it names a window is told later.
      {{"/S", "--window-id", "garbage"}, StartMode::kSaver, u"garbage"},
      {{"/S", "--window-id", ""}, StartMode::kSaver, u""},
      {{"/S", "-root"}, StartMode::kSaver, std::nullopt},
      {{"/S", "--window-id"}, StartMode::kNothing, std::nullopt},
      {{"/S", "--window-id", "1", "2"}, StartMode::kNothing, std::nullopt},
      {{"/S", "--WINDOW-ID", "1"}, StartMode::kNothing, std::nullopt},
      {{"/S", "--root"}, StartMode::kNothing, std::nullopt},
      {{"/S", "-root", "-root"}, StartMode::kNothing, std::nullopt},
      {{"/S", "-ROOT"}, StartMode::kNothing, std::nullopt},
      {{"/C", "-root"}, StartMode::kNothing, std::nullopt},
      {{"/C", "--window-id", "1"}, StartMode::kNothing, std::nullopt},
      {{"-root"}, StartMode::kNothing, std::nullopt},
      {{"--window-id", "1", "/S"}, StartMode::kNothing, std::nullopt},
      {{"/S:1", "-root"}, StartMode::kNothing, std::nullopt},
      {{"/S", "/P", "1234"}, StartMode::kNothing, std::nullopt},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    const StartRequest request = ReadCommandLine(CommandLineOf(cases[i].arguments));
    EXPECT_EQ(request.mode, cases[i].mode);
    EXPECT_EQ(request.windowArgument, cases[i].window);
  }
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

// XSCREENSAVER_WINDOW as the daemons write it (decimal, or 0x-hex), and what
// no X window id can be.
TEST(Startup, HostWindowIds) {
  const std::pair<const char*, std::optional<std::uint64_t>> cases[] = {
      {"41943045", 41943045},   {"0x2800005", 0x2800005}, {"0X2800005", 0x2800005},
      {" 0x2a00007\n", 0x2a00007}, {"0xFFFFFFFF", 0xFFFFFFFFu}, {"4294967295", 0xFFFFFFFFu},
      {"4294967296", std::nullopt}, {"0x100000000", std::nullopt}, {"0", std::nullopt},
      {"0x0", std::nullopt},    {"0x", std::nullopt},       {"-5", std::nullopt},
      {"+5", std::nullopt},     {"12abc", std::nullopt},    {"0x12g", std::nullopt},
      {"", std::nullopt},       {"00000000000041943045", std::nullopt},
  };
  for (const auto& [text, id] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ParseWindowId(text), id);
  }
  // The same ids after --window-id, but only as one word.
  EXPECT_EQ(HostWindowFromArgument(u"0x2800005"), 0x2800005u);
  EXPECT_EQ(HostWindowFromArgument(u"41943045"), 41943045u);
  EXPECT_EQ(HostWindowFromArgument(u"0"), std::nullopt);
  EXPECT_EQ(HostWindowFromArgument(u" 5"), std::nullopt);
  // One copy per window, and the saver of its own apart from them.
  EXPECT_EQ(InstanceKey("/opt/tez/tezsaver", 0), "/opt/tez/tezsaver");
  EXPECT_NE(InstanceKey("/opt/tez/tezsaver", 5), InstanceKey("/opt/tez/tezsaver", 6));
  EXPECT_NE(InstanceKey("/opt/tez/tezsaver", 5), InstanceKey("/opt/tez/tezsaver", 0));
}

TEST(Startup, SecondCopyOfTheSameProgramIsRefused) {
  char folderTemplate[] = "/tmp/startup_test.XXXXXX";
  const std::string folder = mkdtemp(folderTemplate);
  setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  // flock belongs to the open file, so a second open in this process is
  // refused as a second process would be.
  using toolkit::system::AcquireSingleInstance;
  using toolkit::system::InstanceLock;
  EXPECT_EQ(AcquireSingleInstance("/bin/sh").result, InstanceLock::kAcquired);
  EXPECT_EQ(AcquireSingleInstance("/bin/sh").result, InstanceLock::kRunning);
  EXPECT_EQ(AcquireSingleInstance("/bin/true").result, InstanceLock::kAcquired);
  std::filesystem::remove_all(folder);
}

// The lock lives in a folder only the user can write: $XDG_RUNTIME_DIR when
// it is such a folder, else tezsaver-<uid> of the user's own in $TMPDIR. What
// another user may have planted at that name is never used: no lock, said.
TEST(Startup, LockFolderIsTheUsersAlone) {
  namespace fs = std::filesystem;
  char folderTemplate[] = "/tmp/startup_test.XXXXXX";
  const fs::path scratch = mkdtemp(folderTemplate);
  const fs::path shared = scratch / "shared";  // a TMPDIR that every user writes
  fs::create_directory(shared);
  fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
  const fs::path fallback = shared / ("tezsaver-" + std::to_string(geteuid()));
  setenv("TMPDIR", shared.c_str(), 1);

  using toolkit::system::InstanceLock;
  struct Case {
    const char* name;
    std::function<std::string()> runtime;  // XDG_RUNTIME_DIR, "" unset
    std::function<void()> plant;           // what lies at the fallback's name
    InstanceLock::Result result;
    const char* message;  // in the message, or "" for none
  };
  const auto folderWith = [&](const char* name, fs::perms perms) {
    const fs::path p = scratch / name;
    fs::create_directory(p);
    fs::permissions(p, perms);
    return p.string();
  };
  const Case cases[] = {
      {"runtime folder", [&] { return folderWith("runtime", fs::perms::owner_all); }, [] {},
       InstanceLock::kAcquired, ""},
      {"unset", [] { return std::string(); }, [] {}, InstanceLock::kAcquired, ""},
      {"missing runtime folder", [&] { return (scratch / "missing").string(); }, [] {},
       InstanceLock::kAcquired, "se usa"},
      {"runtime folder others may write",
       [&] { return folderWith("open", fs::perms::all); }, [] {}, InstanceLock::kAcquired,
       "otros usuarios"},
      {"a link planted in the shared folder", [] { return std::string(); },
       [&] { fs::create_directory_symlink(scratch, fallback); }, InstanceLock::kUnavailable,
       "enlace"},
      {"a file planted in the shared folder", [] { return std::string(); },
       [&] { std::ofstream(fallback.string()) << "x"; }, InstanceLock::kUnavailable,
       "no es una carpeta"},
      {"a folder others may write", [] { return std::string(); },
       [&] {
         fs::create_directory(fallback);
         fs::permissions(fallback, fs::perms::all);
       },
       InstanceLock::kUnavailable, "otros usuarios"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(fallback);
    c.plant();
    const std::string runtime = c.runtime();
    if (runtime.empty()) {
      unsetenv("XDG_RUNTIME_DIR");
    } else {
      setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    const std::string key = std::string("/opt/") + c.name;
    const InstanceLock lock = toolkit::system::AcquireSingleInstance(key);
    EXPECT_EQ(lock.result, c.result) << lock.message;
    if (*c.message == '\0') {
      EXPECT_EQ(lock.message, "");
    } else {
      EXPECT_NE(lock.message.find(c.message), std::string::npos) << lock.message;
    }
    if (c.result != InstanceLock::kAcquired) continue;
    EXPECT_EQ(toolkit::system::AcquireSingleInstance(key).result, InstanceLock::kRunning);
    // The folder the lock went to is the user's alone.
    const fs::path used = runtime.empty() || *c.message != '\0' ? fallback : fs::path(runtime);
    EXPECT_EQ(fs::status(used).permissions() & (fs::perms::group_write | fs::perms::others_write),
              fs::perms::none);
  }
  // Nothing was made through the planted link.
  for (const fs::directory_entry& entry : fs::directory_iterator(scratch)) {
    EXPECT_EQ(entry.path().extension(), "") << entry.path();
  }
  unsetenv("TMPDIR");
  fs::remove_all(scratch);
}

}  // namespace
