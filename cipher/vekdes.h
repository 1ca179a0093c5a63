/* vekdes: the deciphering of the saver's credit texts.
 *
 * The cipher is a keyed byte-wise shift with chaining, made for one purpose:
 * to keep the credit texts from showing as plain text in the program file.
 * It protects nothing (the key is a constant in the program) and must never
 * be used to keep anything secret.
 *
 * The cipher works on the values 1 to 255; the NUL byte is never produced
 * and passes through unchanged. For byte i (from 0) of a text with key K of
 * n bytes:
 *
 *     k(i) = (K[i mod n] + 29 * i + c(i - 1)) mod 255     (K[...] = 0 when n = 0)
 *     c(-1) = 0x5A
 *     encipher:  c(i) = 1 + (p(i) - 1 + k(i)) mod 255     for p(i) != 0
 *     decipher:  p(i) = 1 + (c(i) - 1 - k(i)) mod 255     for c(i) != 0
 *
 * where c(i - 1) is always the previous enciphered byte, so a run of equal
 * letters (or of padding spaces) does not show as a run. A text without NUL
 * bytes enciphers to one without NUL bytes, so a NUL-terminated reading of
 * either gives the whole text. vekdes_stream.h holds k(i) for the library and
 * for the tool that makes the enciphered texts. */
#ifndef VEKDES_H
#define VEKDES_H

#if defined(_WIN32)
#include <windows.h>
#include <oleauto.h>
#define VEKDES_EXPORT
#else
#include "wincompat.h"
#if defined(VEKDES_BUILD)
#define VEKDES_EXPORT __attribute__((visibility("default")))
#else
#define VEKDES_EXPORT
#endif
#endif

/* VEKDES_VERSION_MAJOR, _MINOR and _PATCH, made by the build. */
#include "vekdes_version.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Deciphers text with key, both byte strings (a null handle is the empty
 * string; the lengths are their byte counts, NUL bytes inside included).
 * Returns a new byte string of the same length as text, which the caller
 * frees with SysFreeString; null only when memory runs out. Neither argument
 * is changed. An empty key still deciphers (with K[...] = 0 above). */
VEKDES_EXPORT BSTR WINAPI VEKUnDes(BSTR key, BSTR text);

#ifdef __cplusplus
}
#endif

#endif
