/*
 * Checks GetTempFileNameA against a scratch directory, both when it picks the number itself (0 is
 * passed) and when the caller gives one. Name rebuilds the expected path from the returned number,
 * so the tests that let the call choose need not predict its choice. The cases go from ordinary
 * creation and name building to refusals and a directory with one free name left.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <regex>
#include <string>

#include "platform_test.h"
#include "wincompat.h"

namespace {

using TempFileTest = PlatformTest;

std::string Name(const std::string& dir, const char* prefix, UINT number) {
  // Four hex digits and the terminating NUL fit exactly. A number above 0xFFFF would lose its last
  // digit, not its first: 0x10001 would give "1000", so callers must pass 16-bit numbers.
  char digits[5];
  std::snprintf(digits, sizeof digits, "%04X", number);
  return dir + "/" + prefix + digits + ".tmp";
}

TEST_F(TempFileTest, CreatesANewEmptyPrivateFile) {
  const std::string dir = root_.string();
  char first[MAX_PATH], second[MAX_PATH];
  const UINT a = GetTempFileNameA(dir.c_str(), "VEK", 0, first);
  const UINT b = GetTempFileNameA(dir.c_str(), "VEK", 0, second);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_NE(a, b);
  EXPECT_EQ(first, Name(dir, "VEK", a));
  EXPECT_EQ(second, Name(dir, "VEK", b));
  struct stat info {};
  // lstat does not follow links, so a symbolic link at this name would fail the regular file check
  // below.
  ASSERT_EQ(::lstat(first, &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_size, 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_TRUE(PathExists(second));
}

TEST_F(TempFileTest, NamesFromDirectoryAndPrefix) {
  const std::string dir = root_.string();
  struct Case {
    std::string dir;
    const char* prefix;
    UINT unique;
    const char* expectedName;
  } const cases[] = {
      {dir, "VEK", 0x1234, "/VEK1234.tmp"},
      {dir + "/", "VEK", 0xABCD, "/VEKABCD.tmp"},
      {dir, "LONGER", 0x10001, "/LON0001.tmp"},  // prefix cut, low 16 bits
      {dir, "", 0xF, "/000F.tmp"},
      {dir, nullptr, 0xF, "/000F.tmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expectedName);
    char buf[MAX_PATH];
    // The number comes back whole even where the name uses only part of it: 0x10001 is returned,
    // while the name ends in 0001.
    EXPECT_EQ(GetTempFileNameA(c.dir.c_str(), c.prefix, c.unique, buf), c.unique);
    EXPECT_EQ(std::string(buf), dir + c.expectedName);
  }
  EXPECT_EQ(EntryCount(dir), 0u) << "a given number creates no file";

  // The current directory, as the library calls it.
  const std::string saved = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  char buf[MAX_PATH];
  const UINT number = GetTempFileNameA(".", "VEK", 0, buf);
  // The working directory belongs to the whole process, so it is restored before the ASSERT, which
  // returns from the test on failure.
  std::filesystem::current_path(saved);
  ASSERT_NE(number, 0u);
  EXPECT_TRUE(std::regex_match(std::string(buf), std::regex(R"(\./VEK[0-9A-F]{4}\.tmp)"))) << buf;
  // Skips the leading "./" to look the file up under its full path.
  EXPECT_TRUE(PathExists(dir + "/" + (buf + 2)));
}

TEST_F(TempFileTest, RefusesWhatCannotBeCreated) {
  const std::string file = Path("plain");
  WriteBytes(file, "");
  char buf[MAX_PATH];
  // The marker shows at the end that no refused call wrote a name to the start of the buffer.
  std::memset(buf, '#', sizeof buf);
  EXPECT_EQ(GetTempFileNameA(Path("missing").c_str(), "VEK", 0, buf), 0u);
  EXPECT_EQ(GetTempFileNameA(file.c_str(), "VEK", 0, buf), 0u);
  EXPECT_EQ(GetTempFileNameA(nullptr, "VEK", 0, buf), 0u);
  EXPECT_EQ(GetTempFileNameA(root_.c_str(), "VEK", 0, nullptr), 0u);
  const std::string longDir = root_.string() + "/" + std::string(MAX_PATH, 'd');
  EXPECT_EQ(GetTempFileNameA(longDir.c_str(), "VEK", 0x1234, buf), 0u) << "name beyond MAX_PATH";
  EXPECT_EQ(buf[0], '#');
  EXPECT_EQ(EntryCount(root_.string()), 1u);
}

TEST_F(TempFileTest, TriesEveryNumberAndNeverFollowsALink) {
  // Every name but one is taken by a link to a file that must never appear.
  const std::string dir = Path("full");
  ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
  const std::string bait = Path("bait");
  constexpr UINT kFree = 0x8001;
  // Starts at 1 because a return of 0 means failure.
  for (UINT number = 1; number <= 0xFFFF; ++number) {
    if (number != kFree) {
      ASSERT_EQ(::symlink(bait.c_str(), Name(dir, "VEK", number).c_str()), 0);
    }
  }
  char buf[MAX_PATH];
  EXPECT_EQ(GetTempFileNameA(dir.c_str(), "VEK", 0, buf), kFree);
  EXPECT_EQ(buf, Name(dir, "VEK", kFree));
  // The call above took 0x8001, the last free name.
  EXPECT_EQ(GetTempFileNameA(dir.c_str(), "VEK", 0, buf), 0u) << "every number is taken";
  EXPECT_FALSE(PathExists(bait));
}

}  // namespace
