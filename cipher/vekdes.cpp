// VEKUnDes. Plain byte loops and no C or C++ library, so that the Windows DLL
// needs nothing beyond OLEAUT32.
#include "vekdes.h"

#include "vekdes_stream.h"

extern "C" VEKDES_EXPORT BSTR WINAPI VEKUnDes(BSTR key, BSTR text) {
  const unsigned char* keyBytes = reinterpret_cast<const unsigned char*>(key);
  const unsigned char* textBytes = reinterpret_cast<const unsigned char*>(text);
  // A null handle gets length 0, so its byte pointer is never read below.
  const UINT keyLength = key ? SysStringByteLen(key) : 0;
  const UINT length = text ? SysStringByteLen(text) : 0;

  BSTR result = SysAllocStringByteLen(nullptr, length);
  if (!result) return nullptr;
  unsigned char* out = reinterpret_cast<unsigned char*>(result);

  VekdesStream stream;
  VekdesStreamStart(&stream);
  UINT keyIndex = 0;
  for (UINT i = 0; i < length; ++i) {
    const unsigned char keyByte = keyLength ? keyBytes[keyIndex] : 0;
    const unsigned char cipher = textBytes[i];
    // With key byte 65 at i = 0, k is (65 + 0 + 90) % 255 = 155, and cipher 227 gives 1 + (226 +
    // 255 - 155) % 255 = 72.
    out[i] = VekdesDecipherByte(cipher, VekdesStreamValue(&stream, keyByte));
    // A NUL byte still advances the position and becomes the chain value, matching Encipher.
    VekdesStreamNext(&stream, cipher);
    if (keyLength && ++keyIndex == keyLength) keyIndex = 0;
  }
  return result;
}
