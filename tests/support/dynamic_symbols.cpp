/*
 * Runs nm through a pipe and gathers the last word of its output lines into a set.
 */
#include "dynamic_symbols.h"

#include <cstdio>
#include <sstream>

namespace tez_test {

std::set<std::string> DynamicSymbols(const std::string& nm, const std::string& library,
                                     SymbolKind kind) {
  const std::string command = nm + " -D " +
                              (kind == SymbolKind::kDefined ? "--defined-only" : "--undefined-only") +
                              " '" + library + "'";
  std::set<std::string> names;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    std::fprintf(stderr, "cannot run %s\n", command.c_str());
    return names;
  }
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    // "[address] kind name": the name is the last word, the kind the one before.
    std::istringstream fields(buffer);
    // In "0000000000001130 T name", letter ends as T and last as name; an undefined symbol has no
    // address, so words are counted from the end.
    std::string word, last, letter;
    while (fields >> word) {
      letter = last;
      last = word;
    }
    if (letter == "w" || letter == "v") continue;
    if (!last.empty()) names.insert(last);
  }
  if (::pclose(pipe) != 0) {
    // A failed nm may have printed part of its list, so what was read is dropped.
    std::fprintf(stderr, "%s failed\n", command.c_str());
    names.clear();
  }
  return names;
}

}  // namespace tez_test
