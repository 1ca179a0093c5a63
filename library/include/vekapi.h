/* VEKAPI: general-purpose functions for programs written in Basic.
 *
 * Every text crosses the interface as a byte string (BSTR used with byte
 * lengths): a 32-bit byte count, the bytes, two NUL bytes; the handle points
 * at the first byte and a null handle is the empty string. Arguments stay the
 * caller's and are never changed; every string result is a new string, never
 * null unless memory ran out, that the caller frees with SysFreeString.
 * Booleans are 16-bit: -1 true, 0 false. */
#ifndef VEKAPI_H
#define VEKAPI_H

#if defined(_WIN32)
#include <windows.h>
#include <oleauto.h>
#else
#include "wincompat.h"
#endif
#include <stdint.h>

#define VEKAPI_VERSION_MAJOR 1
#define VEKAPI_VERSION_MINOR 0
#define VEKAPI_VERSION_PATCH 0

#if defined(_WIN32)
#define VEKAPI_EXPORT
#elif defined(VEKAPI_BUILD)
#define VEKAPI_EXPORT __attribute__((visibility("default")))
#else
#define VEKAPI_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Profile files, directories, temporary files. */
VEKAPI_EXPORT BSTR WINAPI VEKWinDir(void);
VEKAPI_EXPORT BSTR WINAPI VEKSysDir(void);
VEKAPI_EXPORT BSTR WINAPI VEKGetTempFile(void);
VEKAPI_EXPORT BSTR WINAPI VEKGetWinIni(BSTR section, BSTR key);
VEKAPI_EXPORT int32_t WINAPI VEKSetWinIni(BSTR section, BSTR key, BSTR value);
VEKAPI_EXPORT BSTR WINAPI VEKGetIni(BSTR section, BSTR key, BSTR file);
VEKAPI_EXPORT int32_t WINAPI VEKSetIni(BSTR section, BSTR key, BSTR value, BSTR file);

/* NIF control letters. */
VEKAPI_EXPORT int16_t WINAPI VEKEsLetraNIF(BSTR text);
VEKAPI_EXPORT BSTR WINAPI VEKLetraNIF(BSTR text);
VEKAPI_EXPORT BSTR WINAPI VEKCalculaNIF(BSTR text);
VEKAPI_EXPORT int16_t WINAPI VEKEsNIF(BSTR text);

/* Strings. The length of the pad functions travels in a 32-bit slot of which
 * only the low 16 bits are read, as a signed number. */
VEKAPI_EXPORT uint16_t WINAPI VEKCountNulls(BSTR text);
VEKAPI_EXPORT BSTR WINAPI VEKTrimCtrl(BSTR text);
VEKAPI_EXPORT BSTR WINAPI VEKAllTrim(BSTR text);
VEKAPI_EXPORT BSTR WINAPI VEKChrTran(BSTR text, BSTR from, BSTR to);
VEKAPI_EXPORT BSTR WINAPI VEKStrTran(BSTR text, BSTR pattern, BSTR replacement);
VEKAPI_EXPORT BSTR WINAPI VEKPadR(BSTR text, int32_t length);
VEKAPI_EXPORT BSTR WINAPI VEKPadC(BSTR text, int32_t length);
VEKAPI_EXPORT BSTR WINAPI VEKPadL(BSTR text, int32_t length);

#ifdef __cplusplus
}
#endif

#endif
