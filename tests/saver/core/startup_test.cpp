#include "startup.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <iterator>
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
