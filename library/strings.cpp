// The string functions. Each result is allocated once, at its final size: the
// functions whose size is known only at the end (VEKTrimCtrl, VEKStrTran)
// count it first in a read-only pass, so no scratch string is needed and no
// result is ever cut short.
//
// The loops (string_kernels.h) go a vector at a time through the compiler's
// vector types, which need no run time. On x86 they are built twice, for the
// baseline instruction set and for AVX2, and the processor picks at the first
// call; elsewhere the vector types fall back to plain code.
#include "byte_string.h"

// VEKAPI_BASELINE_ONLY builds the baseline loops alone, so that tests can run
// them on a processor that has AVX2.
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#if !defined(VEKAPI_BASELINE_ONLY)
#define VEKAPI_X86 1
#include <cpuid.h>
#endif
#endif

using namespace vekapi;

namespace {

namespace baseline {
constexpr size_t kChunk = 16;
typedef Byte Chunk __attribute__((vector_size(kChunk), aligned(1), may_alias));
inline Chunk Load(const Byte* p) { return *reinterpret_cast<const Chunk*>(p); }
inline void Store(Byte* p, Chunk c) { *reinterpret_cast<Chunk*>(p) = c; }
inline Chunk Splat(Byte b) {
  Chunk c = {};
  return c + b;
}
// Lanes of b where mask is set, of a elsewhere.
inline Chunk Blend(Chunk a, Chunk b, Chunk mask) { return (a & ~mask) | (b & mask); }
template <typename Test>
inline uint32_t MaskOf(Test test) {
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
  return static_cast<uint32_t>(_mm_movemask_epi8(reinterpret_cast<__m128i>(test)));
#else
  uint32_t mask = 0;
  for (size_t i = 0; i < kChunk; ++i) mask |= (test[i] != 0 ? 1u : 0u) << i;
  return mask;
#endif
}
#include "string_kernels.h"
}  // namespace baseline

#if defined(VEKAPI_X86)
// Clang ignores GCC's target pragma and has its own form of it.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace avx2 {
constexpr size_t kChunk = 32;
typedef Byte Chunk __attribute__((vector_size(kChunk), aligned(1), may_alias));
inline Chunk Load(const Byte* p) { return *reinterpret_cast<const Chunk*>(p); }
inline void Store(Byte* p, Chunk c) { *reinterpret_cast<Chunk*>(p) = c; }
inline Chunk Splat(Byte b) {
  Chunk c = {};
  return c + b;
}
// One instruction here; GCC makes three of the plain form.
inline Chunk Blend(Chunk a, Chunk b, Chunk mask) {
  return reinterpret_cast<Chunk>(_mm256_blendv_epi8(reinterpret_cast<__m256i>(a),
                                                    reinterpret_cast<__m256i>(b),
                                                    reinterpret_cast<__m256i>(mask)));
}
template <typename Test>
inline uint32_t MaskOf(Test test) {
  return static_cast<uint32_t>(_mm256_movemask_epi8(reinterpret_cast<__m256i>(test)));
}
#include "string_kernels.h"
}  // namespace avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

// AVX2 needs both the processor and the system, which must save the wide
// registers (XCR0 bits 1 and 2).
bool ProcessorHasAvx2() {
  unsigned a, b, c, d;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0) return false;
  if ((c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0) return false;
  unsigned xcr0Low, xcr0High;
  __asm__ volatile("xgetbv" : "=a"(xcr0Low), "=d"(xcr0High) : "c"(0));
  if ((xcr0Low & 6u) != 6u) return false;
  if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) return false;
  return (b & bit_AVX2) != 0;
}

// The processor's answer, asked once: cpuid is slow, and very slow under a
// hypervisor. Threads that race here all store the same value.
int gUseAvx2 = -1;

bool UseAvx2() {
  int use = __atomic_load_n(&gUseAvx2, __ATOMIC_RELAXED);
  if (use < 0) {
    use = ProcessorHasAvx2() ? 1 : 0;
    __atomic_store_n(&gUseAvx2, use, __ATOMIC_RELAXED);
  }
  return use == 1;
}
#define VEKAPI_KERNEL(call) (UseAvx2() ? avx2::call : baseline::call)
#else
#define VEKAPI_KERNEL(call) (baseline::call)
#endif

constexpr size_t kMaxCount = 0xFFFF;
// SysAllocStringByteLen takes a 32-bit length; a larger result cannot exist.
constexpr uint64_t kMaxResult = 0xFFFFFFFFu - 8u;

// The low 16 bits of the slot, as a signed number; negative counts as 0.
UINT FitLength(int32_t slot) {
  auto length = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(slot) & 0xFFFFu));
  return length < 0 ? 0 : static_cast<UINT>(length);
}

Byte FirstByte(BSTR text) { return LengthOf(text) == 0 ? Byte{0} : BytesOf(text)[0]; }

inline bool IsBlank(Byte b) { return b <= ' '; }

// The three fitting functions: a result of exactly the length asked, the text
// placed in it after `pad` spaces when it is shorter, or cut from offset
// `skip` when it is longer.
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
  VEKAPI_KERNEL(Fill(out, ' ', pad));
  VEKAPI_KERNEL(Copy(out + pad, in, n));
  VEKAPI_KERNEL(Fill(out + pad + n, ' ', spaces - pad));
  return result;
}

}  // namespace

uint16_t WINAPI VEKCountNulls(BSTR text) {
  size_t count = VEKAPI_KERNEL(CountEqual(BytesOf(text), LengthOf(text), 0));
  return static_cast<uint16_t>(count > kMaxCount ? kMaxCount : count);
}

BSTR WINAPI VEKTrimCtrl(BSTR text) {
  const Byte* in = BytesOf(text);
  size_t length = LengthOf(text);
  size_t kept = length - VEKAPI_KERNEL(CountControls(in, length));
  if (kept == length) return NewString(in, static_cast<UINT>(length));
  BSTR result = NewString(nullptr, static_cast<UINT>(kept));
  if (result == nullptr) return nullptr;
  Byte* out = WritableBytes(result);
  VEKAPI_KERNEL(Compact(in, length, out, out + kept));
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
  BSTR result = NewString(nullptr, static_cast<UINT>(length));
  if (result == nullptr) return nullptr;
  VEKAPI_KERNEL(Translate(in, WritableBytes(result), length, FirstByte(from), FirstByte(to)));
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
  uint64_t matches = 0;
  if (patternLength == 1) {
    matches = VEKAPI_KERNEL(CountEqual(in, length, pat[0]));
  } else {
    matches = VEKAPI_KERNEL(Replace<false>(in, length, pat, patternLength, rep,
                                           replacementLength, nullptr, nullptr));
  }
  if (matches == 0) return NewString(in, static_cast<UINT>(length));
  uint64_t resultLength = length - matches * patternLength + matches * replacementLength;
  if (resultLength > kMaxResult) return nullptr;
  BSTR result = NewString(nullptr, static_cast<UINT>(resultLength));
  if (result == nullptr) return nullptr;
  Byte* out = WritableBytes(result);
  Byte* outEnd = out + static_cast<size_t>(resultLength);
  if (patternLength == 1) {
    VEKAPI_KERNEL(ReplaceByte(in, length, pat[0], rep, replacementLength, out, outEnd));
  } else {
    VEKAPI_KERNEL(Replace<true>(in, length, pat, patternLength, rep, replacementLength, out,
                                outEnd));
  }
  return result;
}

BSTR WINAPI VEKPadR(BSTR text, int32_t length) { return Fit(text, length, Align::kLeft); }
BSTR WINAPI VEKPadC(BSTR text, int32_t length) { return Fit(text, length, Align::kCentre); }
BSTR WINAPI VEKPadL(BSTR text, int32_t length) { return Fit(text, length, Align::kRight); }
