/*
 * Checks which path the directory queries give and how they report its size: the length without
 * the NUL when it fits, the size with the NUL when it does not. The tests set environment
 * variables of the whole process, so they cannot share it with tests running in parallel threads.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform_test.h"
#include "wincompat.h"

namespace {

using DirectoriesTest = PlatformTest;

// A result equal to the buffer size is a failure too, because the NUL needs a byte. The marker
// text matches no expected path, so the comparison in the test fails.
std::string WindowsDirectory() {
  char buf[MAX_PATH];
  const UINT length = GetWindowsDirectoryA(buf, sizeof buf);
  if (length == 0 || length >= sizeof buf) return "(failed)";
  EXPECT_EQ(length, std::strlen(buf));
  return buf;
}

TEST_F(DirectoriesTest, WindowsDirectoryFollowsTheEnvironment) {
  const std::string scratch = root_.string();
  // The account's home directory is what the last two cases expect, where HOME is unset or empty.
  const passwd* user = ::getpwuid(::getuid());
  ASSERT_NE(user, nullptr);
  struct Case {
    const char* config;  // null: unset
    const char* home;
    std::string expected;
  } const cases[] = {
      {"/xdg/config", "/home/h", "/xdg/config/vekapi"},
      {"/xdg/config//", "/home/h", "/xdg/config/vekapi"},
      {"relative/config", "/home/h", "/home/h/.config/vekapi"},  // relative: to be ignored
      {"", "/home/h", "/home/h/.config/vekapi"},
      {nullptr, "/home/h/", "/home/h/.config/vekapi"},
      {nullptr, "/", "/.config/vekapi"},
      {nullptr, nullptr, std::string(user->pw_dir) + "/.config/vekapi"},
      {nullptr, "", std::string(user->pw_dir) + "/.config/vekapi"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.config ? c.config : "(unset)") + " " + (c.home ? c.home : "(unset)"));
    c.config ? ::setenv("XDG_CONFIG_HOME", c.config, 1) : ::unsetenv("XDG_CONFIG_HOME");
    c.home ? ::setenv("HOME", c.home, 1) : ::unsetenv("HOME");
    // A copy, since the cases are const. With "/" as home, "//.config/vekapi" becomes
    // "/.config/vekapi".
    std::string expected = c.expected;
    // getpwuid's home may itself end in '/'.
    if (expected.rfind("//", 0) == 0) expected.erase(0, 1);
    EXPECT_EQ(WindowsDirectory(), expected);
  }
  EXPECT_FALSE(std::filesystem::exists("/xdg")) << "asking created the directory";
}

TEST_F(DirectoriesTest, BufferTooSmallGivesTheSizeNeededAndWritesNothing) {
  ::setenv("XDG_CONFIG_HOME", "/c", 1);  // "/c/vekapi": 9 bytes
  char buf[16];
  // Size 9 is the edge: the path fits but its NUL does not.
  for (UINT size : {0u, 1u, 9u}) {
    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(GetWindowsDirectoryA(buf, size), 10u) << size;
    EXPECT_EQ(buf[0], '#');
  }
  // A null buffer asks for the size even when the stated size would be enough.
  EXPECT_EQ(GetWindowsDirectoryA(nullptr, 100), 10u);
  EXPECT_EQ(GetWindowsDirectoryA(buf, 10), 9u);
  EXPECT_STREQ(buf, "/c/vekapi");

  char system[MAX_PATH];
  const UINT length = GetSystemDirectoryA(system, sizeof system);
  ASSERT_GT(length, 0u);
  // A buffer of exactly `length` bytes is one short, again because of the NUL.
  EXPECT_EQ(GetSystemDirectoryA(system, length), length + 1);
  EXPECT_EQ(GetSystemDirectoryA(nullptr, 0), length + 1);
}

TEST_F(DirectoriesTest, SystemDirectoryHoldsTheLibrary) {
  char buf[MAX_PATH];
  const UINT length = GetSystemDirectoryA(buf, sizeof buf);
  ASSERT_GT(length, 0u);
  ASSERT_LT(length, sizeof buf);
  // canonical resolves symbolic links, so the query must give the real path of the folder.
  EXPECT_EQ(std::filesystem::path(buf),
            std::filesystem::canonical(WINCOMPAT_LIBRARY_DIR));
  EXPECT_TRUE(std::filesystem::exists(std::string(buf) + "/libwincompat.so"));
}

}  // namespace
