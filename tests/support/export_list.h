// The lists that say what a library exports, read as the build reads them.
// Portable: the Windows test program reads exports.txt with it too.
#ifndef TESTS_SUPPORT_EXPORT_LIST_H
#define TESTS_SUPPORT_EXPORT_LIST_H

#include <set>
#include <string>
#include <vector>

namespace tez_test {

struct ExportEntry {
  int ordinal = 0;
  std::string name;
};

// The "ordinal name" lines of an export list (library/exports.txt), in file
// order; comment lines ('#') and lines of another shape are passed over.
std::vector<ExportEntry> ReadExportList(const std::string& path);

// The names of the "global:" block of a linker version script
// (platform/wincompat.map), comments removed.
std::set<std::string> ReadVersionScriptNames(const std::string& path);

}  // namespace tez_test

#endif
