// The shared object's dynamic symbols: exactly the 19 exports of the list,
// and imports from the platform layer alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "loaded_library.h"

namespace {

std::set<std::string> ListedExports() {
  std::ifstream list(VEKAPI_EXPORTS_FILE);
  std::set<std::string> names;
  std::string line;
  while (std::getline(list, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    int ordinal = 0;
    std::string name;
    if (fields >> ordinal >> name) names.insert(name);
  }
  return names;
}

// The names that `nm -D` prints with the given option, without their
// addresses or kinds. Each kind letter is kept in kinds when asked.
std::set<std::string> DynamicSymbols(const std::string& option) {
  std::string command = std::string(NM_PROGRAM) + " -D " + option + " '" VEKAPI_LIBRARY_PATH "'";
  FILE* pipe = popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr) << command;
  std::set<std::string> names;
  if (pipe == nullptr) return names;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    std::istringstream fields(buffer);
    std::string word, last, kind;
    while (fields >> word) {
      kind = last;
      last = word;
    }
    if (kind == "w" || kind == "v") continue;  // weak hooks of the toolchain's start files
    if (!last.empty()) names.insert(last);
  }
  EXPECT_EQ(pclose(pipe), 0) << command;
  return names;
}

TEST(LibraryExports, DefinesExactlyTheNineteenListedNames) {
  std::set<std::string> listed = ListedExports();
  ASSERT_EQ(listed.size(), 19u);
  EXPECT_EQ(DynamicSymbols("--defined-only"), listed);
  for (const std::string& name : listed) EXPECT_NE(vektest::FindExport(name.c_str()), nullptr) << name;
}

TEST(LibraryExports, ImportsOnlyThePlatformLayer) {
#if defined(VEKAPI_SANITIZED)
  GTEST_SKIP() << "the sanitizers add imports of their own";
#else
  // What KERNEL32 and OLEAUT32 give on Windows: anything else would be a
  // run-time facility the DLL cannot have.
  const std::set<std::string> platform = {
      "SysAllocStringByteLen",      "SysStringByteLen",     "SysFreeString",
      "GetPrivateProfileStringA",   "GetProfileStringA",    "WritePrivateProfileStringA",
      "WriteProfileStringA",        "GetWindowsDirectoryA", "GetSystemDirectoryA",
      "GetTempFileNameA"};
  for (const std::string& name : DynamicSymbols("--undefined-only")) {
    EXPECT_TRUE(platform.count(name) == 1) << "libvekapi.so imports " << name;
  }
#endif
}

}  // namespace
