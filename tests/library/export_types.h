// The shapes of the library's exports, as a caller that binds them by name
// calls them: stdcall on Windows, strings as byte-string handles.
#ifndef TESTS_LIBRARY_EXPORT_TYPES_H
#define TESTS_LIBRARY_EXPORT_TYPES_H

#include <cstdint>

#include "vekapi.h"

namespace vektypes {

using Text1Fn = BSTR(WINAPI*)(BSTR);
using Text2Fn = BSTR(WINAPI*)(BSTR, BSTR);
using Text3Fn = BSTR(WINAPI*)(BSTR, BSTR, BSTR);
using Write3Fn = int32_t(WINAPI*)(BSTR, BSTR, BSTR);
using Write4Fn = int32_t(WINAPI*)(BSTR, BSTR, BSTR, BSTR);
using FlagFn = int16_t(WINAPI*)(BSTR);
using CountFn = uint16_t(WINAPI*)(BSTR);
using PadFn = BSTR(WINAPI*)(BSTR, int32_t);

}  // namespace vektypes

#endif
