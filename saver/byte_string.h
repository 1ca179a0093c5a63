// The byte strings the saver exchanges with its libraries, and the calling
// convention of their exports: no more of the platform than that. The
// libraries' own header brings in the whole of <windows.h> on Windows, whose
// macros the portable core must never see, so the core includes this one.
#pragma once

#if defined(_WIN32)
// OLEAUT32's allocator, declared as its documentation gives it.
using ByteString = wchar_t*;
#define TEZ_LIBRARY_CALL __stdcall
extern "C" {
__declspec(dllimport) ByteString __stdcall SysAllocStringByteLen(const char* bytes,
                                                                 unsigned int length);
__declspec(dllimport) unsigned int __stdcall SysStringByteLen(ByteString string);
__declspec(dllimport) void __stdcall SysFreeString(ByteString string);
}
#else
// libwincompat's, which names nothing the core uses.
#include "wincompat.h"
using ByteString = BSTR;
#define TEZ_LIBRARY_CALL WINAPI
#endif
