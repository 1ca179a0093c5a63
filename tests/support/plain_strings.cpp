/*
 * Trims, replaces and pads byte strings with simple loops and returns new strings; the functions
 * share no state.
 */
#include "plain_strings.h"

#include <algorithm>
#include <cstddef>

namespace tez_test {

std::string PlainTrimCtrl(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    // Taken as unsigned, bytes from 128 up are kept; as a signed char they would be negative and
    // dropped.
    if (b >= 32 || b == 10 || b == 13) out += c;
  }
  return out;
}

std::string PlainAllTrim(const std::string& text) {
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  std::size_t begin = 0, end = text.size();
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::string PlainChrTran(std::string text, const std::string& from, const std::string& to) {
  // Only the first character of each argument counts. An empty one stands for the NUL byte, so an
  // empty to turns matches into NULs.
  const char f = from.empty() ? '\0' : from[0];
  const char r = to.empty() ? '\0' : to[0];
  std::replace(text.begin(), text.end(), f, r);
  return text;
}

std::string PlainStrTran(const std::string& text, const std::string& pattern,
                         const std::string& replacement) {
  if (text.empty() || pattern.empty() || pattern.size() > text.size()) return text;
  std::string out;
  std::size_t p = 0;
  while (p + pattern.size() <= text.size()) {
    // Matches are taken from the left and replacements are not searched again: "aaa" with "aa" to
    // "b" gives "ba".
    if (text.compare(p, pattern.size(), pattern) == 0) {
      out += replacement;
      p += pattern.size();
    } else {
      out += text[p++];
    }
  }
  return out + text.substr(p);
}

std::string PlainPad(const std::string& text, int32_t slot, PadSide side) {
  // Only the low 16 bits count, read as signed: 65537 gives 1, and 40000 turns negative and so
  // gives 0.
  const auto length16 = static_cast<int16_t>(static_cast<uint32_t>(slot) & 0xFFFFu);
  const std::size_t length = length16 < 0 ? 0 : static_cast<std::size_t>(length16);
  const std::size_t n = text.size();
  if (n < length) {
    const std::size_t gap = length - n;
    switch (side) {
      case PadSide::kRight: return text + std::string(gap, ' ');
      case PadSide::kLeft: return std::string(gap, ' ') + text;
      case PadSide::kCentre:
        // An odd gap puts the extra space on the right.
        return std::string(gap / 2, ' ') + text + std::string(gap - gap / 2, ' ');
    }
  }
  switch (side) {
    case PadSide::kRight: return text.substr(0, length);
    case PadSide::kLeft: return text.substr(n - length);
    // Cutting "abcdef" to 3 gives "abc" for kRight, "def" for kLeft and "bcd" here.
    case PadSide::kCentre: return text.substr((n - length) / 2, length);
  }
  return {};
}

}  // namespace tez_test
