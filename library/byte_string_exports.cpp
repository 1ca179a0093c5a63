// The byte strings' allocator under the library's own names, for callers on
// systems without OLEAUT32: the platform layer is linked into the library and
// hidden in it, so the strings a caller makes and frees here are the ones the
// exports make and read.
#include "byte_string.h"

BSTR VEKAllocStringByteLen(const char* bytes, uint32_t length) {
  return SysAllocStringByteLen(bytes, length);
}

uint32_t VEKStringByteLen(BSTR text) { return SysStringByteLen(text); }

void VEKFreeString(BSTR text) { SysFreeString(text); }
