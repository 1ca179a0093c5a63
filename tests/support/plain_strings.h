// The string functions' rules written as plainly as they read, byte by
// byte, against which the tests and the fuzzer check the library's vector
// loops. Built without the fuzzer's coverage counters: they take no part in
// steering it, and on long texts the counters would cost more than the
// library itself.
#ifndef TESTS_SUPPORT_PLAIN_STRINGS_H
#define TESTS_SUPPORT_PLAIN_STRINGS_H

#include <cstdint>
#include <string>

namespace tez_test {

std::string PlainTrimCtrl(const std::string& text);
std::string PlainAllTrim(const std::string& text);
std::string PlainChrTran(std::string text, const std::string& from, const std::string& to);
std::string PlainStrTran(const std::string& text, const std::string& pattern,
                         const std::string& replacement);

enum class PadSide { kRight, kCentre, kLeft };
// The pad functions, with the length as the 32-bit slot carries it.
std::string PlainPad(const std::string& text, int32_t slot, PadSide side);

}  // namespace tez_test

#endif
