// The shared object's dynamic symbols: exactly the 19 exports of the list and
// the byte strings' allocator, all under the version VEKAPI_1.0; and what the
// library's own code imports: the platform layer alone.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "dynamic_symbols.h"
#include "export_list.h"
#include "loaded_library.h"

namespace {

std::set<std::string> ListedExports() {
  std::set<std::string> names;
  for (const tez_test::ExportEntry& entry : tez_test::ReadExportList(VEKAPI_EXPORTS_FILE)) {
    names.insert(entry.name);
  }
  return names;
}

std::set<std::string> AllocatorExports() {
  std::set<std::string> names;
  std::istringstream words(VEKAPI_POSIX_EXPORTS);
  for (std::string name; words >> name;) names.insert(name);
  return names;
}

TEST(LibraryExports, DefinesTheListedNamesAndTheAllocatorUnderOneVersion) {
  const std::set<std::string> listed = ListedExports();
  const std::set<std::string> allocator = AllocatorExports();
  ASSERT_EQ(listed.size(), 19u);
  ASSERT_EQ(allocator.size(), 3u);
  // nm shows a default version as name@@version, and the version itself.
  std::set<std::string> expected = {"VEKAPI_1.0"};
  for (const std::set<std::string>* names : {&listed, &allocator}) {
    for (const std::string& name : *names) {
      expected.insert(name + "@@VEKAPI_1.0");
      EXPECT_NE(vektest::FindExport(name.c_str()), nullptr) << name;
    }
  }
  EXPECT_EQ(tez_test::DynamicSymbols(NM_PROGRAM, VEKAPI_LIBRARY_PATH, tez_test::SymbolKind::kDefined),
            expected);
}

TEST(LibraryExports, OwnCodeImportsOnlyThePlatformLayer) {
#if defined(VEKAPI_SANITIZED)
  GTEST_SKIP() << "the sanitizers add imports of their own";
#else
  // What KERNEL32 and OLEAUT32 give on Windows: anything else would be a
  // run-time facility the DLL cannot have. The library links its platform
  // layer in; its code linked against libwincompat instead shows what the
  // code itself calls.
  const std::set<std::string> platform = {
      "SysAllocStringByteLen",      "SysStringByteLen",     "SysFreeString",
      "GetPrivateProfileStringA",   "GetProfileStringA",    "WritePrivateProfileStringA",
      "WriteProfileStringA",        "GetWindowsDirectoryA", "GetSystemDirectoryA",
      "GetTempFileNameA"};
  const std::set<std::string> imports = tez_test::DynamicSymbols(
      NM_PROGRAM, VEKAPI_IMPORTS_LIBRARY_PATH, tez_test::SymbolKind::kUndefined);
  EXPECT_FALSE(imports.empty());
  for (const std::string& name : imports) {
    EXPECT_TRUE(platform.count(name) == 1) << "the library's code imports " << name;
  }
#endif
}

}  // namespace
