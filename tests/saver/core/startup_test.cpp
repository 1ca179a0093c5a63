#include "startup.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "toolkit/toolkit.h"

namespace {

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
    EXPECT_EQ(ModeOf(CommandLine(cases[i].first)), cases[i].second);
  }
  EXPECT_EQ(CommandLine({"/P", "1234"}), u"/P 1234");
  EXPECT_EQ(UpperCase(u"/s \u00fa\u00ff"), u"/S \u00da\u0178");
}

TEST(Startup, IniPathBesideTheProgram) {
  EXPECT_EQ(IniPathFor("/opt/tez/tezsaver"), u"/opt/tez/tezsaver.INI");
  EXPECT_EQ(IniPathFor("/opt/tez/Tezsaver.scr"), u"/opt/tez/Tezsaver.INI");
  EXPECT_EQ(IniPathFor("/tezsaver"), u"/tezsaver.INI");
  EXPECT_EQ(IniPathFor("/opt/a.b/tezsaver"), u"/opt/a.b/tezsaver.INI");
  // Path bytes are kept: "ñ" in UTF-8 is two bytes, read back as two characters.
  EXPECT_EQ(toolkit::ToAnsi(IniPathFor("/home/\xc3\xb1/tezsaver")), "/home/\xc3\xb1/tezsaver.INI");
}

TEST(Startup, SecondCopyOfTheSameProgramIsRefused) {
  char folderTemplate[] = "/tmp/startup_test.XXXXXX";
  const std::string folder = mkdtemp(folderTemplate);
  setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  // flock belongs to the open file, so a second open in this process is
  // refused as a second process would be.
  EXPECT_TRUE(AcquireSingleInstance("/bin/sh"));
  EXPECT_FALSE(AcquireSingleInstance("/bin/sh"));
  EXPECT_TRUE(AcquireSingleInstance("/bin/true"));
  // The canonical path decides: another spelling of the same file is the same program.
  EXPECT_FALSE(AcquireSingleInstance("/bin/../bin/sh"));
  std::filesystem::remove_all(folder);
}

}  // namespace
