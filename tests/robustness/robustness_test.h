// Shared by the robustness tests: a scratch folder per test (scratch_test.h),
// and the library's profile functions called as the saver calls them.
#pragma once

#include <cstdint>
#include <string>

#include "byte_strings.h"
#include "scratch_folder.h"
#include "scratch_test.h"
#include "vekapi.h"

using ScratchTest = tez_test::ScratchTest;
using tez_test::ReadFileBytes;

inline std::string GetIni(const std::string& section, const std::string& key,
                          const std::string& file) {
  using tez_test::ByteString;
  return tez_test::TakeBytes(
      VEKGetIni(ByteString(section), ByteString(key), ByteString(file)));
}

inline int32_t SetIni(const std::string& section, const std::string& key, const std::string& value,
                      const std::string& file) {
  using tez_test::ByteString;
  return VEKSetIni(ByteString(section), ByteString(key), ByteString(value), ByteString(file));
}
