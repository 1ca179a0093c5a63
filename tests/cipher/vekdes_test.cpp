#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "credit_encipher.h"
#include "vekdes.h"

namespace {

BSTR Make(std::string_view bytes) {
  return SysAllocStringByteLen(bytes.data(), static_cast<UINT>(bytes.size()));
}

std::string Bytes(BSTR s) {
  return std::string(reinterpret_cast<const char*>(s), s ? SysStringByteLen(s) : 0u);
}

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

  BSTR key = Make(c.key);
  BSTR text = Make(enciphered);
  BSTR result = VEKUnDes(key, text);
  ASSERT_NE(result, nullptr);
  EXPECT_NE(result, text);
  EXPECT_NE(result, key);
  EXPECT_EQ(Bytes(result), c.plain);
  EXPECT_EQ(Bytes(key), c.key);
  EXPECT_EQ(Bytes(text), enciphered);
  // The terminator stays where a NUL-terminated reader looks for it.
  EXPECT_EQ(reinterpret_cast<const char*>(result)[c.plain.size()], '\0');
  SysFreeString(result);
  SysFreeString(key);
  SysFreeString(text);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, VekdesRoundTrip,
    testing::Values(RoundTrip{"Credit", "QKX417", "  Protector de pantalla da TEZ  "},
                    RoundTrip{"AccentsInCodePage", "QKX417", "\xA9 2026 R\xF3tulos"},
                    RoundTrip{"EveryByte", "ABC123", AllBytesFrom1()},
                    RoundTrip{"KeyLongerThanText", "LONGKEY999", "ab"},
                    RoundTrip{"EmptyKey", "", "plain text"},
                    RoundTrip{"EmptyText", "QKX417", ""}),
    [](const testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.name); });

TEST(Vekdes, NullHandlesAreEmptyStrings) {
  BSTR result = VEKUnDes(nullptr, nullptr);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(SysStringByteLen(result), 0u);
  SysFreeString(result);

  // A null key deciphers like the empty key.
  const std::string enciphered = vekdes::Encipher("", "abc");
  BSTR text = Make(enciphered);
  result = VEKUnDes(nullptr, text);
  EXPECT_EQ(Bytes(result), "abc");
  SysFreeString(result);
  SysFreeString(text);
}

// A NUL inside the enciphered text is kept where it is; the bytes after it
// are still read, by the string's length.
TEST(Vekdes, NulBytesPassThroughAndDoNotEndTheText) {
  std::string plain("ab\0cd", 5);
  const std::string enciphered = vekdes::Encipher("KEY123", plain);
  ASSERT_EQ(enciphered[2], '\0');
  BSTR key = Make("KEY123");
  BSTR text = Make(enciphered);
  BSTR result = VEKUnDes(key, text);
  EXPECT_EQ(Bytes(result), plain);
  SysFreeString(result);
  SysFreeString(key);
  SysFreeString(text);
}

TEST(Vekdes, WrongKeyGivesAnotherText) {
  const std::string enciphered = vekdes::Encipher("QKX417", "Equipo TEZ");
  BSTR key = Make("QKX418");
  BSTR text = Make(enciphered);
  BSTR result = VEKUnDes(key, text);
  EXPECT_NE(Bytes(result), "Equipo TEZ");
  SysFreeString(result);
  SysFreeString(key);
  SysFreeString(text);
}

// Padding must not show as a run of equal bytes in the table.
TEST(Vekdes, RunsOfEqualLettersDoNotShow) {
  const std::string enciphered = vekdes::Encipher("QKX417", std::string(12, ' '));
  for (std::size_t i = 1; i < enciphered.size(); ++i) {
    EXPECT_NE(enciphered[i], enciphered[i - 1]) << "at " << i;
  }
}

}  // namespace
