/*
 * Checks the memory layout of byte strings (count, bytes, two NULs) and the allocator's answers to
 * empty, null and huge requests.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "wincompat.h"

namespace {

TEST(ByteStringTest, HoldsAnyBytesWithCountBeforeAndTwoNulsAfter) {
  // The NULs inside are data: a length found by strlen would be 1, not 5.
  const char bytes[] = {'a', '\0', 'b', '\xFF', '\0'};
  BSTR text = SysAllocStringByteLen(bytes, 5);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(SysStringByteLen(text), 5u);
  const auto* raw = reinterpret_cast<const unsigned char*>(text);
  uint32_t count;
  // The count takes the four bytes before the handle; memcpy reads them without an aliasing or
  // alignment problem.
  std::memcpy(&count, raw - 4, 4);
  EXPECT_EQ(count, 5u);
  EXPECT_EQ(std::memcmp(raw, bytes, 5), 0);
  EXPECT_EQ(raw[5], 0);
  EXPECT_EQ(raw[6], 0);
  SysFreeString(text);
}

TEST(ByteStringTest, EdgeLengthsAndNullHandles) {
  BSTR empty = SysAllocStringByteLen("ignored", 0);
  ASSERT_NE(empty, nullptr) << "an empty string is still a string";
  EXPECT_EQ(SysStringByteLen(empty), 0u);
  SysFreeString(empty);

  // Without a source the bytes are the caller's to write; only the count and
  // the two NUL bytes behind them are set.
  BSTR unset = SysAllocStringByteLen(nullptr, 3);
  ASSERT_NE(unset, nullptr);
  EXPECT_EQ(SysStringByteLen(unset), 3u);
  const auto* tail = reinterpret_cast<const unsigned char*>(unset) + 3;
  EXPECT_EQ(tail[0], 0);
  EXPECT_EQ(tail[1], 0);
  SysFreeString(unset);

  EXPECT_EQ(SysStringByteLen(nullptr), 0u);
  SysFreeString(nullptr);
  EXPECT_EQ(SysAllocStringByteLen(nullptr, 0xFFFFFFFFu), nullptr);
  // 0xFFFFFFFA plus four count bytes and two NULs is exactly 2^32, which would wrap to 0 in 32
  // bits.
  EXPECT_EQ(SysAllocStringByteLen(nullptr, 0xFFFFFFFAu), nullptr);
}

}  // namespace
