// What a built shared object exports and imports, as `nm -D` shows it.
#ifndef TESTS_SUPPORT_DYNAMIC_SYMBOLS_H
#define TESTS_SUPPORT_DYNAMIC_SYMBOLS_H

#include <set>
#include <string>

namespace tez_test {

enum class SymbolKind { kDefined, kUndefined };

// The dynamic symbols of library of the given kind, by name, listed by the
// nm program given; the weak hooks of the toolchain's start files are left
// out. Empty, with a message on standard error, when nm fails.
std::set<std::string> DynamicSymbols(const std::string& nm, const std::string& library,
                                     SymbolKind kind);

}  // namespace tez_test

#endif
