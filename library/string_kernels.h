// The loops of the string functions, written once for any vector width.
// strings.cpp includes this file once per instruction set, inside a namespace
// that defines kChunk (bytes per vector), Chunk (a vector that loads and
// stores at any address), Load, Store, Splat and MaskOf (one bit per byte of a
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

inline size_t SumLanes(Chunk counts) {
  size_t sum = 0;
  for (size_t i = 0; i < kChunk; ++i) sum += counts[i];
  return sum;
}

inline Chunk ControlMask(Chunk c) {
  return (Chunk)((c < Splat(' ')) & (c != Splat('\n')) & (c != Splat('\r')));
}

inline bool IsControlByte(Byte b) { return b < ' ' && b != '\n' && b != '\r'; }

// Counts the bytes equal to b, or with kControls the control characters.
// Vector lanes count up to 255 before they are summed. (No lambdas here: a
// lambda's body would not take the instruction set of the code around it.)
template <bool kControls>
size_t CountBytes(const Byte* in, size_t n, Byte b) {
  const Chunk bc = Splat(b);
  size_t total = 0;
  size_t i = 0;
  // Two vectors a step, counted apart, so that the two additions need not
  // wait for each other.
  while (i + kChunk <= n) {
    Chunk counts = {}, counts2 = {};
    size_t blockEnd = n - i > 255 * 2 * kChunk ? i + 255 * 2 * kChunk : n;
    for (; i + 2 * kChunk <= blockEnd; i += 2 * kChunk) {
      Chunk c = Load(in + i), c2 = Load(in + i + kChunk);
      if constexpr (kControls) {
        counts -= ControlMask(c);
        counts2 -= ControlMask(c2);
      } else {
        counts -= (Chunk)(c == bc);
        counts2 -= (Chunk)(c2 == bc);
      }
    }
    if (i + kChunk <= blockEnd) {
      Chunk c = Load(in + i);
      if constexpr (kControls) {
        counts -= ControlMask(c);
      } else {
        counts -= (Chunk)(c == bc);
      }
      i += kChunk;
    }
    total += SumLanes(counts) + SumLanes(counts2);
  }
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
inline Byte* ReplaceHits(const Byte* in, const Byte* inEnd, size_t p, uint32_t mask,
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
  return CopyRun(out, outEnd, in, inEnd, done, p + kChunk);
}

template <bool kControls>
inline uint32_t HitsOf(Chunk c, Chunk b) {
  if constexpr (kControls) {
    return MaskOf(ControlMask(c));
  } else {
    return MaskOf(c == b);
  }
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
  while (p + kChunk <= n) {
    Chunk c = Load(in + p);
    uint32_t mask = HitsOf<kControls>(c, bc);
    if (mask == 0 && outEnd - out >= static_cast<ptrdiff_t>(kChunk)) {
      Store(out, c);
      out += kChunk;
    } else {
      out = ReplaceHits(in, inEnd, p, mask, replacement, replacementLength, shortReplacement,
                        isShort, out, outEnd);
    }
    p += kChunk;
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
