// What the library's sources share: reading the byte strings they are given
// and making the ones they return, and the byte loops they are built from.
// Nothing here calls the C or C++ run time, so the same sources link a Windows
// DLL against KERNEL32 and OLEAUT32 alone.
#ifndef VEKAPI_BYTE_STRING_H
#define VEKAPI_BYTE_STRING_H

#include <stddef.h>
#include <stdint.h>

// The platform's services by their Windows names: the system's on Windows
// (through vekapi.h), the platform layer's elsewhere, linked into the
// library and hidden in it.
#if !defined(_WIN32)
#include "wincompat.h"
#endif
#include "vekapi.h"

namespace vekapi {

using Byte = unsigned char;

inline const Byte* BytesOf(BSTR text) { return reinterpret_cast<const Byte*>(text); }
inline Byte* WritableBytes(BSTR text) { return reinterpret_cast<Byte*>(text); }
inline UINT LengthOf(BSTR text) { return SysStringByteLen(text); }

// A new string of length bytes copied from bytes, or left for the caller to
// fill when bytes is null; null only when memory ran out.
inline BSTR NewString(const Byte* bytes, UINT length) {
  return SysAllocStringByteLen(reinterpret_cast<LPCSTR>(bytes), length);
}
inline BSTR NewEmpty() { return SysAllocStringByteLen(nullptr, 0); }

inline void CopyBytes(Byte* __restrict out, const Byte* __restrict in, size_t count) {
  for (size_t i = 0; i < count; ++i) out[i] = in[i];
}

inline void FillBytes(Byte* out, Byte value, size_t count) {
  for (size_t i = 0; i < count; ++i) out[i] = value;
}

// The number of bytes before the first NUL, looking at no more than limit.
inline size_t TextLength(const Byte* text, size_t limit) {
  size_t n = 0;
  while (n < limit && text[n] != 0) ++n;
  return n;
}

}  // namespace vekapi

#endif
