#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "wincompat.h"

namespace {

TEST(ByteStringTest, HoldsAnyBytesWithCountBeforeAndTwoNulsAfter) {
  const char bytes[] = {'a', '\0', 'b', '\xFF', '\0'};
  BSTR text = SysAllocStringByteLen(bytes, 5);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(SysStringByteLen(text), 5u);
  const auto* raw = reinterpret_cast<const unsigned char*>(text);
  uint32_t count;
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

  BSTR zeroed = SysAllocStringByteLen(nullptr, 3);
  ASSERT_NE(zeroed, nullptr);
  EXPECT_EQ(SysStringByteLen(zeroed), 3u);
  EXPECT_EQ(std::memcmp(zeroed, "\0\0\0\0\0", 5), 0);
  SysFreeString(zeroed);

  EXPECT_EQ(SysStringByteLen(nullptr), 0u);
  SysFreeString(nullptr);
  EXPECT_EQ(SysAllocStringByteLen(nullptr, 0xFFFFFFFFu), nullptr);
  EXPECT_EQ(SysAllocStringByteLen(nullptr, 0xFFFFFFFAu), nullptr);
}

}  // namespace
