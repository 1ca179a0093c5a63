// The string functions. Each result is allocated once, at its final size: the
// functions whose size is known only at the end (VEKTrimCtrl, VEKStrTran)
// count it first in a read-only pass, so no scratch string is needed and no
// result is ever cut short.
//
// The hot loops go sixteen bytes at a time through the compiler's vector
// types, which need no run time and fall back to plain code on any target.
#include "byte_string.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace vekapi;

namespace {

constexpr size_t kChunk = 16;
constexpr uint32_t kMaxCount = 0xFFFF;
// SysAllocStringByteLen takes a 32-bit length; a larger result cannot exist.
constexpr uint64_t kMaxResult = 0xFFFFFFFFu - 8u;

// Sixteen bytes read or written at any address.
typedef Byte Chunk __attribute__((vector_size(kChunk), aligned(1), may_alias));

inline Chunk Load(const Byte* p) { return *reinterpret_cast<const Chunk*>(p); }
inline void Store(Byte* p, Chunk c) { *reinterpret_cast<Chunk*>(p) = c; }
inline Chunk Splat(Byte b) {
  Chunk c = {};
  return c + b;
}

// One bit per byte of a comparison result, the first byte in bit 0.
template <typename Test>
inline uint32_t MaskOf(Test test) {
#if defined(__SSE2__)
  return static_cast<uint32_t>(_mm_movemask_epi8(reinterpret_cast<__m128i>(test)));
#else
  uint32_t mask = 0;
  for (size_t i = 0; i < kChunk; ++i) mask |= (test[i] != 0 ? 1u : 0u) << i;
  return mask;
#endif
}

inline int FirstBit(uint32_t mask) { return __builtin_ctz(mask); }

// The low 16 bits of the slot, as a signed number; negative counts as 0.
UINT FitLength(int32_t slot) {
  auto length = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(slot) & 0xFFFFu));
  return length < 0 ? 0 : static_cast<UINT>(length);
}

Byte FirstByte(BSTR text) { return LengthOf(text) == 0 ? Byte{0} : BytesOf(text)[0]; }

inline bool IsBlank(Byte b) { return b <= ' '; }
inline bool IsControl(Byte b) { return b < ' ' && b != '\n' && b != '\r'; }

// Walks text replacing each occurrence of pattern, left to right and without
// overlap. Without an output it only counts the occurrences; with one it
// writes the result, whose exact size the count gave.
template <bool kWrite>
uint64_t Replace(const Byte* text, size_t length, const Byte* pattern, size_t patternLength,
                 const Byte* replacement, size_t replacementLength, Byte* out, Byte* outEnd) {
  const size_t lastStart = length - patternLength;
  const Byte first = pattern[0];
  const Chunk firstChunk = Splat(first);
  uint64_t matches = 0;
  size_t p = 0;
  auto matchesAt = [&](size_t at) {
    if (at > lastStart) return false;
    for (size_t i = 1; i < patternLength; ++i) {
      if (text[at + i] != pattern[i]) return false;
    }
    return true;
  };
  auto step = [&]() {
    if (matchesAt(p)) {
      ++matches;
      if constexpr (kWrite) {
        CopyBytes(out, replacement, replacementLength);
        out += replacementLength;
      }
      p += patternLength;
    } else {
      if constexpr (kWrite) *out++ = text[p];
      ++p;
    }
  };
  while (p + kChunk <= length) {
    Chunk c = Load(text + p);
    uint32_t mask = MaskOf(c == firstChunk);
    bool roomForChunk = !kWrite || outEnd - out >= static_cast<ptrdiff_t>(kChunk);
    if (mask == 0) {
      if constexpr (kWrite) {
        if (roomForChunk) {
          Store(out, c);
        } else {
          CopyBytes(out, text + p, kChunk);
        }
        out += kChunk;
      }
      p += kChunk;
      continue;
    }
    size_t before = static_cast<size_t>(FirstBit(mask));
    if constexpr (kWrite) {
      // The bytes past the candidate are written over by what follows.
      if (roomForChunk) {
        Store(out, c);
      } else {
        CopyBytes(out, text + p, before);
      }
      out += before;
    }
    p += before;
    step();
  }
  while (p < length) {
    if (text[p] == first) {
      step();
    } else {
      if constexpr (kWrite) *out++ = text[p];
      ++p;
    }
  }
  return matches;
}

}  // namespace

uint16_t WINAPI VEKCountNulls(BSTR text) {
  const Byte* bytes = BytesOf(text);
  size_t length = LengthOf(text);
  size_t count = 0;
  for (size_t i = 0; i < length; ++i) count += bytes[i] == 0;
  return static_cast<uint16_t>(count > kMaxCount ? kMaxCount : count);
}

BSTR WINAPI VEKTrimCtrl(BSTR text) {
  const Byte* in = BytesOf(text);
  size_t length = LengthOf(text);
  size_t kept = 0;
  for (size_t i = 0; i < length; ++i) kept += !IsControl(in[i]);
  if (kept == length) return NewString(in, static_cast<UINT>(length));
  BSTR result = NewString(nullptr, static_cast<UINT>(kept));
  if (result == nullptr) return nullptr;
  Byte* out = WritableBytes(result);
  Byte* outEnd = out + kept;
  const Chunk space = Splat(' '), lf = Splat('\n'), cr = Splat('\r');
  size_t p = 0;
  while (p + kChunk <= length && outEnd - out >= static_cast<ptrdiff_t>(kChunk)) {
    Chunk c = Load(in + p);
    if (MaskOf((c < space) & (c != lf) & (c != cr)) == 0) {
      Store(out, c);
      out += kChunk;
      p += kChunk;
      continue;
    }
    for (size_t end = p + kChunk; p < end; ++p) {
      if (!IsControl(in[p])) *out++ = in[p];
    }
  }
  for (; p < length; ++p) {
    if (!IsControl(in[p])) *out++ = in[p];
  }
  return result;
}

BSTR WINAPI VEKAllTrim(BSTR text) {
  const Byte* in = BytesOf(text);
  size_t end = LengthOf(text);
  size_t start = 0;
  while (start < end && IsBlank(in[start])) ++start;
  while (end > start && IsBlank(in[end - 1])) --end;
  return NewString(in + start, static_cast<UINT>(end - start));
}

BSTR WINAPI VEKChrTran(BSTR text, BSTR from, BSTR to) {
  const Byte* in = BytesOf(text);
  size_t length = LengthOf(text);
  Byte f = FirstByte(from), t = FirstByte(to);
  BSTR result = NewString(nullptr, static_cast<UINT>(length));
  if (result == nullptr) return nullptr;
  Byte* out = WritableBytes(result);
  const Chunk fc = Splat(f), tc = Splat(t);
  size_t p = 0;
  for (; p + kChunk <= length; p += kChunk) {
    Chunk c = Load(in + p);
    Chunk hit = (Chunk)(c == fc);
    Store(out + p, (c & ~hit) | (tc & hit));
  }
  for (; p < length; ++p) out[p] = in[p] == f ? t : in[p];
  return result;
}

BSTR WINAPI VEKStrTran(BSTR text, BSTR pattern, BSTR replacement) {
  const Byte* in = BytesOf(text);
  size_t length = LengthOf(text);
  size_t patternLength = LengthOf(pattern);
  size_t replacementLength = LengthOf(replacement);
  if (length == 0 || patternLength == 0 || patternLength > length) {
    return NewString(in, static_cast<UINT>(length));
  }
  const Byte* pat = BytesOf(pattern);
  const Byte* rep = BytesOf(replacement);
  uint64_t resultLength = length;
  if (replacementLength != patternLength) {
    uint64_t matches =
        Replace<false>(in, length, pat, patternLength, rep, replacementLength, nullptr, nullptr);
    if (matches == 0) return NewString(in, static_cast<UINT>(length));
    resultLength = length - matches * patternLength + matches * replacementLength;
    if (resultLength > kMaxResult) return nullptr;
  }
  BSTR result = NewString(nullptr, static_cast<UINT>(resultLength));
  if (result == nullptr) return nullptr;
  Byte* out = WritableBytes(result);
  Replace<true>(in, length, pat, patternLength, rep, replacementLength, out,
                out + static_cast<size_t>(resultLength));
  return result;
}

// The three fitting functions: a result of exactly the length asked, the text
// placed in it after `pad` spaces when it is shorter, or cut from offset
// `skip` when it is longer.
namespace {

enum class Align { kLeft, kCentre, kRight };

BSTR Fit(BSTR text, int32_t slot, Align align) {
  const Byte* in = BytesOf(text);
  size_t n = LengthOf(text);
  size_t length = FitLength(slot);
  if (n >= length) {
    size_t extra = n - length;
    size_t skip = align == Align::kLeft ? 0 : align == Align::kRight ? extra : extra / 2;
    return NewString(in + skip, static_cast<UINT>(length));
  }
  size_t spaces = length - n;
  size_t pad = align == Align::kLeft ? 0 : align == Align::kRight ? spaces : spaces / 2;
  BSTR result = NewString(nullptr, static_cast<UINT>(length));
  if (result == nullptr) return nullptr;
  Byte* out = WritableBytes(result);
  FillBytes(out, ' ', pad);
  CopyBytes(out + pad, in, n);
  FillBytes(out + pad + n, ' ', spaces - pad);
  return result;
}

}  // namespace

BSTR WINAPI VEKPadR(BSTR text, int32_t length) { return Fit(text, length, Align::kLeft); }
BSTR WINAPI VEKPadC(BSTR text, int32_t length) { return Fit(text, length, Align::kCentre); }
BSTR WINAPI VEKPadL(BSTR text, int32_t length) { return Fit(text, length, Align::kRight); }
