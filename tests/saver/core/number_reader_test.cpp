/*
 * Checks how text becomes a double and then a 16-bit integer, by running both readers over one
 * table and then pushing mantissas and exponents far past a double's range. Unreadable text is
 * expected to give 0, not an error.
 */
#include "number_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>

namespace {

struct Case {
  const char16_t* text;
  double number;
  std::int16_t rounded;
};

TEST(NumberReader, ReadsAndRoundsLikeTheSettingsFile) {
  // Halves go to the even neighbour: 7.5 gives 8 but 6.5 gives 6. Blanks, tabs and line feeds are
  // skipped even between digits, so "2 45" is 245, while a carriage return ends the number.
  const Case cases[] = {
      {u"", 0, 0},           {u"abc", 0, 0},          {u"7abc", 7, 7},
      {u"2 45", 245, 245},   {u"\t1\n2", 12, 12},     {u" 7", 7, 7},
      {u"7.5", 7.5, 8},      {u"6.5", 6.5, 6},        {u"2.5", 2.5, 2},
      {u"-0.4", -0.4, 0},    {u"0.6", 0.6, 1},        {u"1E2", 100, 100},
      {u"1e2", 100, 100},    {u"1D2", 100, 100},      {u"2.5d-1", 0.25, 0},
      {u"+3", 3, 3},         {u"-12", -12, -12},      {u".5", 0.5, 0},
      {u"1.5.5", 1.5, 2},    {u"3E", 3, 3},           {u"3E+", 3, 3},
      {u"- 4", -4, -4},      {u"-", 0, 0},            {u".", 0, 0},
      {u"\r5", 0, 0},        {u"5\r", 5, 5},          {u"&H10", 0, 0},
      {u"&O7", 0, 0},        {u"32767", 32767, 32767}, {u"-32768", -32768, -32768},
      // Past 16 bits a value cannot be held: unusable, like 0.
      {u"32767.5", 32767.5, 0}, {u"32768", 32768, 0},   {u"-32769", -32769, 0},
      {u"1E400", INFINITY, 0},  {u"1E-400", 0, 0},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    EXPECT_EQ(ReadNumber(cases[i].text), cases[i].number);
    EXPECT_EQ(ReadInt16(cases[i].text), cases[i].rounded);
  }
}

TEST(NumberReader, HugeMantissasAndExponentsKeepTheirSide) {
  EXPECT_EQ(ReadNumber(u"0." + std::u16string(400, u'0') + u"1"), 0.0);
  EXPECT_TRUE(std::isinf(ReadNumber(u"1" + std::u16string(400, u'0'))));
  // The mantissa alone overflows a double, yet 1E400 times 1E-398 is 100, so the exponent must be
  // applied before any conversion.
  EXPECT_EQ(ReadNumber(u"1" + std::u16string(400, u'0') + u"E-398"), 100.0);
  EXPECT_TRUE(std::isinf(ReadNumber(u"-1E99999999999999999999")));
  // isinf accepts either sign, so the minus needs its own check.
  EXPECT_LT(ReadNumber(u"-1E99999999999999999999"), 0);
  EXPECT_EQ(ReadNumber(u"1E-99999999999999999999"), 0.0);
}

}  // namespace
