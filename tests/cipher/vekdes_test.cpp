#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "byte_strings.h"
#include "credit_encipher.h"
#include "vekdes.h"

namespace {

using tez_test::ByteString;
using tez_test::TakeBytes;

std::string AllBytesFrom1() {
  std::string s;
  for (int b = 1; b < 256; ++b) s += static_cast<char>(b);
  return s + s;  // twice, so the chaining meets every byte after every other
}

struct RoundTrip {
  const char* name;
  std::string key;
  std::string plain;
};

class VekdesRoundTrip : public testing::TestWithParam<RoundTrip> {};

// The tool's encipherment, deciphered by the library, gives the text back;
// neither argument changes, and the result is a new string of its own.
TEST_P(VekdesRoundTrip, DeciphersWhatTheToolEnciphered) {
  const RoundTrip& c = GetParam();
  const std::string enciphered = vekdes::Encipher(c.key, c.plain);
  ASSERT_EQ(enciphered.size(), c.plain.size());
  EXPECT_EQ(enciphered.find('\0'), std::string::npos) << "a NUL-terminated reading would stop";

  const ByteString key(c.key), text(enciphered);
  const ByteString result = ByteString::Adopt(VEKUnDes(key, text));
  ASSERT_NE(result.get(), nullptr);
  EXPECT_NE(result.get(), text.get());
  EXPECT_NE(result.get(), key.get());
  EXPECT_EQ(result.bytes(), c.plain);
  EXPECT_EQ(key.bytes(), c.key);
  EXPECT_EQ(text.bytes(), enciphered);
  // The terminator stays where a NUL-terminated reader looks for it.
  EXPECT_EQ(reinterpret_cast<const char*>(result.get())[c.plain.size()], '\0');
}

INSTANTIATE_TEST_SUITE_P(
    Texts, VekdesRoundTrip,
    testing::Values(RoundTrip{"Credit", "QKX417", "  Protector de pantalla da TEZ  "},
                    RoundTrip{"AccentsInCodePage", "QKX417", "\xA9 2026 R\xF3tulos"},
                    RoundTrip{"EveryByte", "ABC123", AllBytesFrom1()},
                    RoundTrip{"KeyLongerThanText", "LONGKEY999", "ab"},
                    RoundTrip{"EmptyKey", "", "plain text"},
                    RoundTrip{"EmptyText", "QKX417", ""}),
    [](const testing::TestParamInfo<RoundTrip>& param) { return std::string(param.param.name); });

TEST(Vekdes, NullHandlesAreEmptyStrings) {
  const ByteString empty = ByteString::Adopt(VEKUnDes(nullptr, nullptr));
  ASSERT_NE(empty.get(), nullptr);
  EXPECT_EQ(SysStringByteLen(empty), 0u);

  // A null key deciphers like the empty key.
  const ByteString text(vekdes::Encipher("", "abc"));
  EXPECT_EQ(TakeBytes(VEKUnDes(nullptr, text)), "abc");
}

// A NUL inside the enciphered text is kept where it is; the bytes after it
// are still read, by the string's length.
TEST(Vekdes, NulBytesPassThroughAndDoNotEndTheText) {
  std::string plain("ab\0cd", 5);
  const std::string enciphered = vekdes::Encipher("KEY123", plain);
  ASSERT_EQ(enciphered[2], '\0');
  EXPECT_EQ(TakeBytes(VEKUnDes(ByteString("KEY123"), ByteString(enciphered))), plain);
}

TEST(Vekdes, WrongKeyGivesAnotherText) {
  const std::string enciphered = vekdes::Encipher("QKX417", "Equipo TEZ");
  EXPECT_NE(TakeBytes(VEKUnDes(ByteString("QKX418"), ByteString(enciphered))), "Equipo TEZ");
}

// Padding must not show as a run of equal bytes in the table.
TEST(Vekdes, RunsOfEqualLettersDoNotShow) {
  const std::string enciphered = vekdes::Encipher("QKX417", std::string(12, ' '));
  for (std::size_t i = 1; i < enciphered.size(); ++i) {
    EXPECT_NE(enciphered[i], enciphered[i - 1]) << "at " << i;
  }
}

}  // namespace
