// Shared by the robustness tests: a scratch folder per test, byte strings in
// and out of the library, and what a profile file holds.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "vekapi.h"

class ScratchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "robustness-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
  }
  void TearDown() override {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_, ignored))
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(root_, ignored);
  }
  std::string Path(const std::string& name) const { return (root_ / name).string(); }

  std::filesystem::path root_;
};

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

inline std::optional<std::string> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A byte string argument, freed when it goes.
class Arg {
 public:
  explicit Arg(const std::string& bytes)
      : handle_(SysAllocStringByteLen(bytes.data(), static_cast<UINT>(bytes.size()))) {}
  Arg(const Arg&) = delete;
  Arg& operator=(const Arg&) = delete;
  ~Arg() { SysFreeString(handle_); }
  operator BSTR() const { return handle_; }

 private:
  BSTR handle_;
};

inline std::string Take(BSTR result) {
  std::string bytes(reinterpret_cast<const char*>(result), SysStringByteLen(result));
  SysFreeString(result);
  return bytes;
}

inline std::string GetIni(const std::string& section, const std::string& key,
                          const std::string& file) {
  return Take(VEKGetIni(Arg(section), Arg(key), Arg(file)));
}

inline int32_t SetIni(const std::string& section, const std::string& key, const std::string& value,
                      const std::string& file) {
  return VEKSetIni(Arg(section), Arg(key), Arg(value), Arg(file));
}
