// The reader of the numbers in the settings file.
#pragma once

#include <cstdint>
#include <string_view>

// The number at the start of text. Spaces, tabs and line feeds are skipped
// wherever they stand ("2 45" is 245); then come an optional sign, digits
// with at most one '.' among them, and an optional exponent: E or D in
// either case, an optional sign, digits. Reading stops at the first
// character that cannot continue the number; a text that does not begin
// with one (the empty text, letters, a lone sign or point) gives 0. The
// hexadecimal and octal prefixes "&H" and "&O" are not numbers here: such a
// text gives 0, which the settings treat as unusable. Magnitudes beyond the
// double range give an infinity of the number's sign.
double ReadNumber(std::u16string_view text);

// The number rounded to the nearest integer, a half to the even one, when a
// 16-bit signed field can hold it; 0 (which every setting treats as
// unusable) otherwise.
std::int16_t ReadInt16(std::u16string_view text);
