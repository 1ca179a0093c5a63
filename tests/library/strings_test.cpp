// The vector loops of the string functions against the plainest byte-by-byte
// reading of their rules, on texts where hits fall at every place of a
// vector: none, one or several per vector, at its edges, across two.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "export_types.h"
#include "loaded_library.h"
#include "plain_strings.h"

namespace {

using vektest::ByteString;
using vektest::Export;
using vektypes::Text1Fn;
using vektypes::Text3Fn;
using tez_test::PlainStrTran;
using tez_test::PlainTrimCtrl;

// Mostly 'x', with the bytes of hits sprinkled at the given rate.
std::string Sprinkled(std::mt19937& random, size_t length, int perThousand, const std::string& hits) {
  std::string text(length, 'x');
  std::uniform_int_distribution<int> roll(0, 999);
  std::uniform_int_distribution<size_t> pick(0, hits.size() - 1);
  for (char& c : text) {
    if (roll(random) < perThousand) c = hits[pick(random)];
  }
  return text;
}

TEST(LibraryStrings, StrTranMatchesThePlainRule) {
  auto strTran = Export<Text3Fn>("VEKStrTran");
  std::mt19937 random(20261220);
  const std::string patterns[] = {".", "\x00", "..", ".x.", "x"};
  const size_t replacementLengths[] = {0, 1, 2, 5, 15, 16, 17, 31, 32, 33, 40};
  const int rates[] = {5, 25, 120, 600};
  int checked = 0;
  for (const std::string& pat : patterns) {
    std::string pattern = pat.empty() ? std::string(1, '\0') : pat;
    for (size_t r : replacementLengths) {
      std::string replacement;
      for (size_t i = 0; i < r; ++i) replacement += static_cast<char>('A' + i % 26);
      for (int rate : rates) {
        for (size_t length : {1u, 31u, 32u, 33u, 65u, 97u, 200u, 4099u}) {
          std::string text = Sprinkled(random, length, rate, pattern + std::string(1, '\0'));
          ByteString t(text), p(pattern), s(replacement);
          std::string got = ByteString::Adopt(strTran(t.get(), p.get(), s.get())).bytes();
          ASSERT_EQ(got, PlainStrTran(text, pattern, replacement))
              << "pattern length " << pattern.size() << ", replacement " << r << ", rate "
              << rate << ", length " << length;
          ++checked;
        }
      }
    }
  }
  EXPECT_GT(checked, 1000);
}

TEST(LibraryStrings, TrimCtrlMatchesThePlainRule) {
  auto trimCtrl = Export<Text1Fn>("VEKTrimCtrl");
  std::mt19937 random(1220);
  for (int rate : {5, 25, 120, 600, 1000}) {
    for (size_t length : {1u, 31u, 32u, 33u, 65u, 97u, 200u, 4099u}) {
      std::string text = Sprinkled(random, length, rate, std::string("\t\n\r\x00\x1f \x7f", 7));
      ByteString t(text);
      ASSERT_EQ(ByteString::Adopt(trimCtrl(t.get())).bytes(), PlainTrimCtrl(text))
          << "rate " << rate << ", length " << length;
    }
  }
}

}  // namespace
