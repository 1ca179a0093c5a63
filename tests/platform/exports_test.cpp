// libwincompat.so's dynamic symbols are exactly the services its version
// script names: hidden visibility alone would let the C++ library's template
// instances through.
#include <gtest/gtest.h>

#include "dynamic_symbols.h"
#include "export_list.h"

namespace {

TEST(PlatformExports, DefinesExactlyTheServicesOfTheVersionScript) {
  const auto listed = tez_test::ReadVersionScriptNames(WINCOMPAT_VERSION_SCRIPT);
  ASSERT_EQ(listed.size(), 10u);
  EXPECT_EQ(tez_test::DynamicSymbols(NM_PROGRAM, WINCOMPAT_LIBRARY_FILE,
                                     tez_test::SymbolKind::kDefined),
            listed);
}

}  // namespace
