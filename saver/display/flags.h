// The 16-bit flags of the effects' records and of their tick routines'
// results: -1 for true, 0 for false. A flag is tested as any number: every
// value but 0 counts as true.
#pragma once

#include <cstdint>

inline constexpr std::int16_t kTrue = -1;
inline constexpr std::int16_t kFalse = 0;
