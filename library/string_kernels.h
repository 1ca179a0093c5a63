// The loops of the string functions, written once for any vector width.
// strings.cpp includes this file once per instruction set, inside a namespace
// that defines kChunk (bytes per vector), Chunk (a vector that loads and
// stores at any address), Load, Store, Splat, Blend (lanes of its second
// vector where the mask is set) and MaskOf (one bit per byte of a
// comparison, the first byte in bit 0). Hence no include guard.
//
// Every vector access lies inside its string: tails are done bytewise, or as
// one last vector that overlaps bytes already written with the same values.

inline void Copy(Byte* __restrict out, const Byte* __restrict in, size_t n) {
  if (n < kChunk) {
    for (size_t i = 0; i < n; ++i) out[i] = in[i];
    return;
  }
  size_t i = 0;
  for (; i + kChunk <= n; i += kChunk) Store(out + i, Load(in + i));
  if (i < n) Store(out + n - kChunk, Load(in + n - kChunk));
}

inline void Fill(Byte* out, Byte value, size_t n) {
  if (n < kChunk) {
    for (size_t i = 0; i < n; ++i) out[i] = value;
    return;
  }
  const Chunk v = Splat(value);
  size_t i = 0;
  for (; i + kChunk <= n; i += kChunk) Store(out + i, v);
  if (i < n) Store(out + n - kChunk, v);
}

inline Chunk Translated(Chunk c, Chunk from, Chunk to) {
  Chunk hit = (Chunk)(c == from);
  return (c & ~hit) | (to & hit);
}

inline void Translate(const Byte* __restrict in, Byte* __restrict out, size_t n, Byte f, Byte t) {
  if (n < kChunk) {
    for (size_t i = 0; i < n; ++i) out[i] = in[i] == f ? t : in[i];
    return;
  }
  const Chunk fc = Splat(f), tc = Splat(t);
  size_t i = 0;
  for (; i + 4 * kChunk <= n; i += 4 * kChunk) {
    Chunk c0 = Load(in + i), c1 = Load(in + i + kChunk);
    Chunk c2 = Load(in + i + 2 * kChunk), c3 = Load(in + i + 3 * kChunk);
    Store(out + i, Translated(c0, fc, tc));
    Store(out + i + kChunk, Translated(c1, fc, tc));
    Store(out + i + 2 * kChunk, Translated(c2, fc, tc));
    Store(out + i + 3 * kChunk, Translated(c3, fc, tc));
  }
  for (; i + kChunk <= n; i += kChunk) Store(out + i, Translated(Load(in + i), fc, tc));
  if (i < n) Store(out + n - kChunk, Translated(Load(in + n - kChunk), fc, tc));
}

// The sum of the byte lanes, in 64-bit lanes first: neighbouring bytes into
// 16-bit sums, those into one per 64 bits, the few left added at the end.
typedef uint64_t Words __attribute__((vector_size(kChunk), may_alias));
inline size_t SumLanes(Chunk counts) {
  Words w = (Words)counts;
  const Words low = (Words){} + 0x00FF00FF00FF00FFull;
  Words pairs = (w & low) + ((w >> 8) & low);
  Words sums = (pairs + (pairs >> 16) + (pairs >> 32) + (pairs >> 48)) & ((Words){} + 0xFFFFu);
  size_t sum = 0;
  for (size_t i = 0; i < kChunk / 8; ++i) sum += static_cast<size_t>(sums[i]);
  return sum;
}

// The lanes below count set, the others clear.
inline Chunk FirstLanes(size_t count) {
  Chunk index;
  for (size_t i = 0; i < kChunk; ++i) index[i] = static_cast<Byte>(i);
  return (Chunk)(index < Splat(static_cast<Byte>(count)));
}

// How far p is from the next address that is a multiple of kChunk.
inline size_t ToAlignment(const Byte* p) {
  return static_cast<size_t>(0 - reinterpret_cast<uintptr_t>(p)) & (kChunk - 1);
}

inline Chunk ControlMask(Chunk c) {
  return (Chunk)((c < Splat(' ')) & (c != Splat('\n')) & (c != Splat('\r')));
}

inline bool IsControlByte(Byte b) { return b < ' ' && b != '\n' && b != '\r'; }

template <bool kControls>
inline Chunk HitLanes(Chunk c, Chunk b) {
  if constexpr (kControls) {
    return ControlMask(c);
  } else {
    return (Chunk)(c == b);
  }
}

// Counts the bytes equal to b, or with kControls the control characters.
// The loads are aligned: the vector at the start counts only its bytes
// before the first aligned address. Four vectors a step, their hits (lanes
// of -1) added up before they go into one vector of lane counts: at most 4 a
// step, so 62 steps, the leftovers and the start before a lane could pass
// 255 and the lanes are summed. (No lambdas here: a lambda's body would not
// take the instruction set of the code around it.)
template <bool kControls>
size_t CountBytes(const Byte* in, size_t n, Byte b) {
  const Chunk bc = Splat(b);
  size_t total = 0;
  size_t i = 0;
  Chunk counts = {};
  if (n >= kChunk) {
    i = ToAlignment(in);
    if (i != 0) counts -= HitLanes<kControls>(Load(in), bc) & FirstLanes(i);
  }
  while (i + kChunk <= n) {
    size_t blockEnd = n - i > 62 * 4 * kChunk ? i + 62 * 4 * kChunk : n;
    for (; i + 4 * kChunk <= blockEnd; i += 4 * kChunk) {
      Chunk h0 = HitLanes<kControls>(Load(in + i), bc);
      Chunk h1 = HitLanes<kControls>(Load(in + i + kChunk), bc);
      Chunk h2 = HitLanes<kControls>(Load(in + i + 2 * kChunk), bc);
      Chunk h3 = HitLanes<kControls>(Load(in + i + 3 * kChunk), bc);
      counts -= (h0 + h1) + (h2 + h3);
    }
    for (; i + kChunk <= blockEnd; i += kChunk) counts -= HitLanes<kControls>(Load(in + i), bc);
    total += SumLanes(counts);
    counts = (Chunk){};
  }
  total += SumLanes(counts);
  for (; i < n; ++i) total += (kControls ? IsControlByte(in[i]) : in[i] == b) ? 1 : 0;
  return total;
}

inline size_t CountEqual(const Byte* in, size_t n, Byte b) { return CountBytes<false>(in, n, b); }
inline size_t CountControls(const Byte* in, size_t n) { return CountBytes<true>(in, n, 0); }

// Writes in[from, to) at out and returns the new end of the output. A run
// shorter than a vector goes as one whole vector when both strings have room
// for it: the bytes past the run are written over later.
inline Byte* CopyRun(Byte* out, Byte* outEnd, const Byte* in, const Byte* inEnd, size_t from,
                     size_t to) {
  size_t n = to - from;
  if (n < kChunk && outEnd - out >= static_cast<ptrdiff_t>(kChunk) &&
      inEnd - (in + from) >= static_cast<ptrdiff_t>(kChunk)) {
    Store(out, Load(in + from));
  } else {
    Copy(out, in + from, n);
  }
  return out + n;
}

// The hits of the vector at in + p, one bit each in mask, replaced one by
// one, the runs between them copied; returns the new end of the output.
inline Byte* ReplaceHits(const Byte* in, const Byte* inEnd, size_t p, size_t end, uint32_t mask,
                         const Byte* replacement, size_t replacementLength, Chunk shortReplacement,
                         bool isShort, Byte* out, Byte* outEnd) {
  size_t done = p;
  while (mask != 0) {
    size_t at = p + static_cast<size_t>(__builtin_ctz(mask));
    out = CopyRun(out, outEnd, in, inEnd, done, at);
    if (isShort && outEnd - out >= static_cast<ptrdiff_t>(kChunk)) {
      Store(out, shortReplacement);
    } else {
      Copy(out, replacement, replacementLength);
    }
    out += replacementLength;
    done = at + 1;
    mask &= mask - 1;
  }
  return CopyRun(out, outEnd, in, inEnd, done, end);
}

template <bool kControls>
inline uint32_t HitsOf(Chunk c, Chunk b) {
  return MaskOf(HitLanes<kControls>(c, b));
}

// The hits (one bit each in mask) of the vector from in + p that was just
// stored whole at out, each replaced by the r bytes of replacement, 1 <= r <=
// kChunk, with the bytes after it moved up; returns the new output position
// of in + p. One store takes the replacement (lanes below r, set in lead) and
// the kChunk - r bytes after the hit, read from r - 1 bytes before them; a
// second is needed only when those stop short of the vector's end. So every
// hit reads up to r - 1 bytes before in + p and kChunk bytes past the vector,
// and writes up to kChunk + r bytes past it: the caller keeps both inside the
// strings. Bytes written past the current output are written over later,
// with a replacement of one byte or more never at a place that is already
// final.
inline Byte* ShiftHits(const Byte* in, size_t p, uint32_t mask, Chunk replacement, Chunk lead,
                       size_t r, Byte* out) {
  do {
    // Unsigned first, so that widening it takes no instruction.
    size_t at = static_cast<uint32_t>(__builtin_ctz(mask));
    Store(out + at, Blend(Load(in + p + at + 1 - r), replacement, lead));
    if (at + 1 < r) Store(out + at + r, Load(in + p + at + 1));
    out += r - 1;
    mask &= mask - 1;
  } while (mask != 0);
  return out;
}

// Each byte equal to b (with kControls: each control character) replaced by
// the replacement, into out, which holds exactly the result. With an empty
// replacement the bytes are dropped.
template <bool kControls>
void ReplaceBytes(const Byte* in, size_t n, Byte b, const Byte* replacement,
                  size_t replacementLength, Byte* out, Byte* outEnd) {
  const Byte* inEnd = in + n;
  const Chunk bc = Splat(b);
  // A short replacement is kept in a vector, to be stored whole.
  Chunk shortReplacement = {};
  const bool isShort = replacementLength <= kChunk;
  if (isShort) {
    for (size_t i = 0; i < replacementLength; ++i) shortReplacement[i] = replacement[i];
  }
  size_t p = 0;
  // The usual case, a replacement of 1 to kChunk bytes: every vector is
  // stored whole and its hits fixed up after it, two vectors a step. The
  // result is never shorter than the rest of the input, so the input's
  // bounds keep the stores inside the result too. The fix-ups read before
  // their vector, so this starts after the first vector, at the first
  // aligned address: the loads are aligned, the stores cannot be.
  const bool shifted = isShort && replacementLength > 0 && n >= 4 * kChunk;
  const size_t fastStart = shifted ? kChunk + ToAlignment(in + kChunk) : ~size_t{0};
  while (p + kChunk <= n) {
    if (p == fastStart) {
      const Chunk lead = FirstLanes(replacementLength);
      const size_t r = replacementLength;
      for (; p + 3 * kChunk <= n; p += 2 * kChunk) {
        Chunk c0 = Load(in + p), c1 = Load(in + p + kChunk);
        uint32_t m0 = HitsOf<kControls>(c0, bc), m1 = HitsOf<kControls>(c1, bc);
        Store(out, c0);
        if (m0 != 0) out = ShiftHits(in, p, m0, shortReplacement, lead, r, out);
        out += kChunk;
        Store(out, c1);
        if (m1 != 0) out = ShiftHits(in, p + kChunk, m1, shortReplacement, lead, r, out);
        out += kChunk;
      }
      if (p + kChunk > n) break;
    }
    Chunk c = Load(in + p);
    uint32_t mask = HitsOf<kControls>(c, bc);
    // Only up to the aligned start, when that is less than a vector away.
    size_t step = kChunk;
    if (p < fastStart && fastStart - p < kChunk) {
      step = fastStart - p;
      mask &= (1u << step) - 1;
    }
    if (mask == 0 && outEnd - out >= static_cast<ptrdiff_t>(kChunk)) {
      Store(out, c);
      out += step;
    } else {
      out = ReplaceHits(in, inEnd, p, p + step, mask, replacement, replacementLength,
                        shortReplacement, isShort, out, outEnd);
    }
    p += step;
  }
  for (; p < n; ++p) {
    if (kControls ? IsControlByte(in[p]) : in[p] == b) {
      Copy(out, replacement, replacementLength);
      out += replacementLength;
    } else {
      *out++ = in[p];
    }
  }
}

inline void ReplaceByte(const Byte* in, size_t n, Byte b, const Byte* replacement,
                        size_t replacementLength, Byte* out, Byte* outEnd) {
  ReplaceBytes<false>(in, n, b, replacement, replacementLength, out, outEnd);
}

// The bytes that are not control characters, into out, which holds exactly
// that many.
inline void Compact(const Byte* in, size_t n, Byte* out, Byte* outEnd) {
  ReplaceBytes<true>(in, n, 0, nullptr, 0, out, outEnd);
}

// One step of the scan at a byte equal to the pattern's first: the
// replacement when the whole pattern is there, else that byte alone.
template <bool kWrite>
inline void ReplaceStep(const Byte* text, size_t lastStart, const Byte* pattern,
                        size_t patternLength, const Byte* replacement, size_t replacementLength,
                        size_t& p, Byte*& out, uint64_t& matches) {
  bool found = p <= lastStart;
  for (size_t i = 1; found && i < patternLength; ++i) found = text[p + i] == pattern[i];
  if (found) {
    ++matches;
    if constexpr (kWrite) {
      Copy(out, replacement, replacementLength);
      out += replacementLength;
    }
    p += patternLength;
  } else {
    if constexpr (kWrite) *out++ = text[p];
    ++p;
  }
}

// Any pattern: left to right, without overlap. Without an output it only
// counts the occurrences; with one it writes the result, whose exact size
// the count gave.
template <bool kWrite>
uint64_t Replace(const Byte* text, size_t length, const Byte* pattern, size_t patternLength,
                 const Byte* replacement, size_t replacementLength, Byte* out, Byte* outEnd) {
  const size_t lastStart = length - patternLength;
  const Byte first = pattern[0];
  const Chunk firstChunk = Splat(first);
  uint64_t matches = 0;
  size_t p = 0;
  while (p + kChunk <= length) {
    Chunk c = Load(text + p);
    uint32_t mask = MaskOf(c == firstChunk);
    size_t before = mask == 0 ? kChunk : static_cast<size_t>(__builtin_ctz(mask));
    if constexpr (kWrite) {
      if (outEnd - out >= static_cast<ptrdiff_t>(kChunk)) {
        Store(out, c);
      } else {
        Copy(out, text + p, before);
      }
      out += before;
    }
    p += before;
    if (mask != 0) {
      ReplaceStep<kWrite>(text, lastStart, pattern, patternLength, replacement,
                          replacementLength, p, out, matches);
    }
  }
  while (p < length) {
    if (text[p] == first) {
      ReplaceStep<kWrite>(text, lastStart, pattern, patternLength, replacement,
                          replacementLength, p, out, matches);
    } else {
      if constexpr (kWrite) *out++ = text[p];
      ++p;
    }
  }
  return matches;
}
