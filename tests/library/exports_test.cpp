// The shared object's dynamic symbols: exactly the 19 exports of the list,
// and imports from the platform layer alone.
#include <gtest/gtest.h>

#include <set>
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

std::set<std::string> DynamicSymbols(tez_test::SymbolKind kind) {
  return tez_test::DynamicSymbols(NM_PROGRAM, VEKAPI_LIBRARY_PATH, kind);
}

TEST(LibraryExports, DefinesExactlyTheNineteenListedNames) {
  std::set<std::string> listed = ListedExports();
  ASSERT_EQ(listed.size(), 19u);
  EXPECT_EQ(DynamicSymbols(tez_test::SymbolKind::kDefined), listed);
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
  for (const std::string& name : DynamicSymbols(tez_test::SymbolKind::kUndefined)) {
    EXPECT_TRUE(platform.count(name) == 1) << "libvekapi.so imports " << name;
  }
#endif
}

}  // namespace
