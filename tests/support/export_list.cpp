/*
 * Reads two text formats into names: one line by line, the other by cutting the comments from the
 * whole text and then scanning one block for identifiers.
 */
#include "export_list.h"

#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>

namespace tez_test {

std::vector<ExportEntry> ReadExportList(const std::string& path) {
  std::vector<ExportEntry> list;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    ExportEntry entry;
    if (fields >> entry.ordinal >> entry.name) list.push_back(entry);
  }
  return list;
}

std::set<std::string> ReadVersionScriptNames(const std::string& path) {
  std::ifstream in(path);
  std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The search resumes at open because the erased text has closed up there. An unclosed comment
  // takes the rest of the script with it.
  for (std::size_t open = script.find("/*"); open != std::string::npos;
       open = script.find("/*", open)) {
    const std::size_t close = script.find("*/", open + 2);
    script.erase(open, close == std::string::npos ? std::string::npos : close + 2 - open);
  }
  std::set<std::string> names;
  const std::size_t global = script.find("global:");
  if (global == std::string::npos) return names;
  const std::size_t end = script.find("local:", global);
  std::string name;
  // The scan starts after the 7 characters of "global:" and, without a "local:", stops at the
  // script's end. "global: A; B; local: *;" gives A and B.
  for (std::size_t i = global + 7; i < end && i < script.size(); ++i) {
    const char c = script[i];
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
      name += c;
    } else if (!name.empty()) {
      names.insert(name);
      name.clear();
    }
  }
  if (!name.empty()) names.insert(name);
  return names;
}

}  // namespace tez_test
