// The directory and temporary-file functions, whose results depend on the
// machine, and calls from several threads at once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "loaded_library.h"

namespace {

using vektest::ByteString;
using vektest::Export;
using DirFn = BSTR(WINAPI*)();
using GetIniFn = BSTR(WINAPI*)(BSTR, BSTR, BSTR);
using SetIniFn = int32_t(WINAPI*)(BSTR, BSTR, BSTR, BSTR);

std::string Call(DirFn fn) { return ByteString::Adopt(fn()).bytes(); }

TEST(LibraryDirectories, WindowsDirectoryFollowsTheConfigFolder) {
  auto winDir = Export<DirFn>("VEKWinDir");
  EXPECT_EQ(Call(winDir), vektest::ScratchDir() + "/vekapi");
}

TEST(LibraryDirectories, SystemDirectoryHoldsThePlatformLayer) {
  std::string dir = Call(Export<DirFn>("VEKSysDir"));
  ASSERT_FALSE(dir.empty());
  EXPECT_TRUE(std::filesystem::exists(dir + "/libwincompat.so")) << dir;
}

// A directory that does not fit the 260-byte buffer gives the empty string,
// never a cut or unterminated path.
TEST(LibraryDirectories, DirectoryTooLongForTheBufferGivesEmpty) {
  auto winDir = Export<DirFn>("VEKWinDir");
  std::string saved = std::getenv("XDG_CONFIG_HOME");
  for (size_t length : {252u, 253u, 400u}) {
    // With "/vekapi" added: 259 bytes fit, 260 and more do not.
    std::string config(length, 'd');
    config[0] = '/';
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ByteString result = ByteString::Adopt(winDir());
    ASSERT_NE(result.get(), nullptr);
    EXPECT_EQ(result.bytes(), length == 252 ? config + "/vekapi" : std::string()) << length;
  }
  setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}

TEST(LibraryTempFiles, EachCallCreatesANewEmptyFileHere) {
  auto tempFile = Export<DirFn>("VEKGetTempFile");
  std::string first = Call(tempFile);
  std::string second = Call(tempFile);
  // As vekapi.h gives it: "./VEK1A2B.tmp".
  const std::regex form(R"(\./VEK[0-9A-F]{4}\.tmp)");
  ASSERT_TRUE(std::regex_match(first, form)) << first;
  ASSERT_TRUE(std::regex_match(second, form)) << second;
  EXPECT_NE(first, second);
  for (const std::string& name : {first, second}) {
    ASSERT_TRUE(std::filesystem::is_regular_file(name)) << name;
    EXPECT_EQ(std::filesystem::file_size(name), 0u);
  }
}

TEST(LibraryTempFiles, NoFileCanBeCreatedGivesEmpty) {
  // A current directory that no longer exists refuses new files even to root.
  std::string gone = vektest::ScratchDir() + "/gone";
  ASSERT_EQ(mkdir(gone.c_str(), 0700), 0);
  ASSERT_EQ(chdir(gone.c_str()), 0);
  ASSERT_EQ(rmdir(gone.c_str()), 0);
  ByteString result = ByteString::Adopt(Export<DirFn>("VEKGetTempFile")());
  ASSERT_EQ(chdir(vektest::ScratchDir().c_str()), 0);
  ASSERT_NE(result.get(), nullptr);
  EXPECT_EQ(result.bytes(), "");
}

// Each call has its own buffers: threads reading long values of their own at
// the same time never see another thread's bytes.
TEST(LibraryThreads, ConcurrentReadsKeepTheirOwnValues) {
  auto getIni = Export<GetIniFn>("VEKGetIni");
  auto setIni = Export<SetIniFn>("VEKSetIni");
  auto winDir = Export<DirFn>("VEKWinDir");
  constexpr int kThreads = 8;
  ByteString section("S"), key("k");
  std::vector<ByteString> files;
  for (int t = 0; t < kThreads; ++t) {
    files.emplace_back(vektest::ScratchDir() + "/thread" + std::to_string(t) + ".ini");
    ByteString value(std::string(4000, static_cast<char>('a' + t)));
    ASSERT_NE(setIni(section.get(), key.get(), value.get(), files.back().get()), 0);
  }
  const std::string expectedDir = vektest::ScratchDir() + "/vekapi";
  std::vector<int> wrong(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const std::string want(4000, static_cast<char>('a' + t));
      for (int i = 0; i < 200; ++i) {
        if (ByteString::Adopt(getIni(section.get(), key.get(), files[t].get())).bytes() != want) {
          ++wrong[t];
        }
        if (ByteString::Adopt(winDir()).bytes() != expectedDir) ++wrong[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

}  // namespace
