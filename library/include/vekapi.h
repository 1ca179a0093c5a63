/* VEKAPI: general-purpose functions for programs written in Basic:
 * profile files, the system directories, temporary files, byte-string
 * padding, trimming and replacement, and the control letter of the Spanish
 * tax identifier (NIF).
 *
 * Byte strings. Every text crosses the interface as a BSTR used with byte
 * lengths: a 32-bit byte count, the bytes (any value, NUL included), two NUL
 * bytes; the handle points at the first byte and a null handle is the empty
 * string. Make them with VEKAllocStringByteLen, read their length with
 * VEKStringByteLen and free them with VEKFreeString (below), on every
 * system. On Windows these are this header's names for OLEAUT32's
 * SysAllocStringByteLen, SysStringByteLen and SysFreeString, which Windows
 * callers may use as well; elsewhere the library itself exports them, and
 * only them: the library exports no Windows name, so that it can live beside
 * any other program's Windows layer.
 *
 * Ownership. Arguments stay the caller's: the library only reads them. Every
 * string result is a new string that passes to the caller, who frees it with
 * VEKFreeString. A result is never null, except when memory for it ran out:
 * then it is the null handle, which is itself the empty string.
 *
 * Reading arguments. A function reads a string argument either as counted
 * bytes (its byte length, NUL bytes included) or as text up to its first NUL
 * byte within its byte length; each function below says which. Either way
 * no byte past the length is read, so a string need not be followed by the
 * NUL bytes that VEKAllocStringByteLen puts there.
 *
 * Lengths. Arguments of any length are handled whole: a length of 65,536 or
 * more is never wrapped to 16 bits, and results are as long as they need to
 * be. The only 16-bit quantities are the count of VEKCountNulls, which stops
 * at 65,535, and the length argument of the pad functions.
 *
 * Results. Booleans are 16-bit: -1 true, 0 false, in the low half of the
 * 32-bit result. The profile writes return the platform's own result: nonzero
 * when the value was written, 0 otherwise; test it for nonzero, never compare
 * it with -1.
 *
 * Threads. The library keeps no state between calls and no static buffer:
 * any function may be called from several threads at once.
 *
 * Calling convention: stdcall (WINAPI) on Windows, the platform's C
 * convention elsewhere. Callers bind the functions by name, or link the
 * library: pkg-config --cflags --libs vekapi, or find_package(vekapi) and the
 * target vekapi::vekapi in CMake. On Linux every function carries the symbol
 * version VEKAPI_1.0. */
#ifndef VEKAPI_H
#define VEKAPI_H

#include <stdint.h>

#if defined(_WIN32)
#include <windows.h>
#include <oleauto.h>
#else
/* The byte string's handle, as on Windows: it points at the first byte. */
typedef uint16_t OLECHAR;
typedef OLECHAR *BSTR;
#ifndef WINAPI
#define WINAPI
#endif
#endif

/* VEKAPI_VERSION_MAJOR, _MINOR, _PATCH and VEKAPI_VERSION ("1.0.0") come
 * from vekapi_version.h, which the build makes from the project's version
 * and installs beside this header. */
#include "vekapi_version.h"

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

/* Byte strings ------------------------------------------------------------ */

#if defined(_WIN32)
static __inline BSTR VEKAllocStringByteLen(const char *bytes, uint32_t length) {
  return SysAllocStringByteLen(bytes, length);
}
static __inline uint32_t VEKStringByteLen(BSTR text) { return SysStringByteLen(text); }
static __inline void VEKFreeString(BSTR text) { SysFreeString(text); }
#else
/* A new string of length bytes copied from bytes, followed by two NUL bytes.
 * When bytes is null the length bytes are undefined, and the caller writes
 * all of them before the string is read. Returns null when memory runs out,
 * or when length is above 0xFFFFFFF9 (the string with its count and NUL bytes
 * would not fit in 32 bits). */
VEKAPI_EXPORT BSTR VEKAllocStringByteLen(const char *bytes, uint32_t length);
/* The byte count of text; 0 for a null handle. */
VEKAPI_EXPORT uint32_t VEKStringByteLen(BSTR text);
/* Frees a string made by VEKAllocStringByteLen or returned by the library; a
 * null handle is ignored. Only strings of this library may be given to it. */
VEKAPI_EXPORT void VEKFreeString(BSTR text);
#endif

/* Directories and temporary files ---------------------------------------- */

/* The Windows directory (on other systems: $XDG_CONFIG_HOME/vekapi, else
 * ~/.config/vekapi, where the system-wide profile win.ini lives). Empty when
 * the platform cannot tell it, or when it is 260 bytes or longer. */
VEKAPI_EXPORT BSTR WINAPI VEKWinDir(void);
/* The system directory (on other systems: the folder that holds this
 * library). Empty as for VEKWinDir. */
VEKAPI_EXPORT BSTR WINAPI VEKSysDir(void);
/* Creates a new, empty file in the current directory, named "VEK", four
 * upper-case hex digits that no other such file there has, and an
 * extension, and returns its name as the platform forms it from the
 * directory ".": ".\VEK1A2B.TMP" on Windows, "./VEK1A2B.tmp" on other
 * systems. The file stays: deleting it is the caller's business. Empty when
 * no file can be created there. */
VEKAPI_EXPORT BSTR WINAPI VEKGetTempFile(void);

/* Profile files -----------------------------------------------------------
 * A profile is a file of bytes, with no code page conversion: "[section]"
 * lines, each followed by its "key=value" lines, in LF, CRLF or CR lines.
 * Section and key names compare without regard to ASCII letter case, blanks
 * around names and values are not part of them, a value between two equal
 * quotes (" or ') is read without them, a line whose first non-blank byte is
 * ';' is a comment, and the first section and key of a name win. A file over
 * 16 MB, one that begins with a UTF-16 mark or holds a NUL byte is no
 * profile: it reads as empty and is never written. A write changes only the
 * bytes it must (a value in place; a new key after the last entry of its
 * section; a new section at the end) and replaces the file whole by a rename,
 * so a profile is never left half written; where the folder refuses new
 * files it writes into the file itself, putting the old bytes back should it
 * fail. Writers of one profile take turns. */

/* The value of key in section of the system-wide profile (win.ini). Section
 * and key are tested for a byte length of 0 and then passed on as text up to
 * their first NUL. Empty when section or key has byte length 0 (no profile is
 * read: a section's keys are never listed), when the section or the key is
 * missing, or when the value is empty. A value longer than 4,095 bytes gives
 * its first 4,095 bytes. */
VEKAPI_EXPORT BSTR WINAPI VEKGetWinIni(BSTR section, BSTR key);
/* Stores value under key in section of the system-wide profile, creating
 * them when missing. Returns 0 without touching the profile when section,
 * key or value has byte length 0: an empty value cannot be written, and no
 * key or section can be deleted. Otherwise returns the platform's result,
 * nonzero when written. The arguments go to the platform as text up to their
 * first NUL. */
VEKAPI_EXPORT int32_t WINAPI VEKSetWinIni(BSTR section, BSTR key, BSTR value);
/* As VEKGetWinIni, in the profile file named by file (a name without a
 * directory is taken in the Windows directory). A missing file gives the
 * empty string and is not created; a file argument of byte length 0 reads no
 * file. */
VEKAPI_EXPORT BSTR WINAPI VEKGetIni(BSTR section, BSTR key, BSTR file);
/* As VEKSetWinIni, in the profile file named by file, which is created when
 * missing (its directory is not). Returns 0 when any argument has byte length
 * 0, or when the platform refuses the write (a read-only file, a missing
 * directory; on other systems also another user's link or file in a folder
 * anyone may write, such as /tmp, which a write never follows or replaces). */
VEKAPI_EXPORT int32_t WINAPI VEKSetIni(BSTR section, BSTR key, BSTR value, BSTR file);

/* NIF control letters ------------------------------------------------------
 * The control letter of a number is "TRWAGMYFPDXBNJZSQVHLCKE"[number % 23].
 * A control letter is one of those 23 letters in either case. A text is valid
 * when, up to its first NUL, it is one to nine decimal digits, optionally
 * followed by one control letter of either case; nothing else is valid: not
 * ten or more digits, not a blank, hyphen, I, O, U or any other byte at the
 * end, not an empty text. */

/* -1 when the first byte of text (NUL for an empty text) is a control letter
 * of either case, else 0. */
VEKAPI_EXPORT int16_t WINAPI VEKEsLetraNIF(BSTR text);
/* The upper-case control letter of the number in text, one byte; any letter
 * that text carries is ignored. Empty when text is not valid. Text is read up
 * to its first NUL. */
VEKAPI_EXPORT BSTR WINAPI VEKLetraNIF(BSTR text);
/* The complete ten-byte NIF of the number in text: nine digits, the number
 * right-aligned with leading "0", then its upper-case control letter (never
 * the letter text carries). Empty when text is not valid. Text is read up to
 * its first NUL. */
VEKAPI_EXPORT BSTR WINAPI VEKCalculaNIF(BSTR text);
/* -1 when text, up to its first NUL, is exactly ten bytes, nine digits then
 * the right control letter in either case; else 0. */
VEKAPI_EXPORT int16_t WINAPI VEKEsNIF(BSTR text);

/* Strings -------------------------------------------------------------------
 * Every argument is read as counted bytes; bytes compare as unsigned values,
 * with no code page, letter case or locale. */

/* The number of NUL bytes in text, 65,535 when there are more. A caller that
 * reads the result as a signed 16-bit number sees counts above 32,767 as
 * negative. */
VEKAPI_EXPORT uint16_t WINAPI VEKCountNulls(BSTR text);
/* Text without its control characters: the bytes 0 to 31 except line feed
 * (10) and carriage return (13). Tab goes; bytes 127 to 255 stay. */
VEKAPI_EXPORT BSTR WINAPI VEKTrimCtrl(BSTR text);
/* Text without the blanks at its start and its end, a blank being any byte
 * from 0 to 32 (NUL, the control characters, space). Blanks inside stay; a
 * text of blanks only gives the empty string. */
VEKAPI_EXPORT BSTR WINAPI VEKAllTrim(BSTR text);
/* A copy of text, as long as text, in which every byte equal to the first
 * byte of from becomes the first byte of to. The other bytes of from and to
 * play no part; an empty or null from or to stands for NUL. */
VEKAPI_EXPORT BSTR WINAPI VEKChrTran(BSTR text, BSTR from, BSTR to);
/* Text with each occurrence of pattern replaced by replacement, found from
 * left to right without overlap: the scan goes on after each occurrence and
 * never looks into a replacement. Bytes compare exactly (case matters). An
 * empty replacement deletes the occurrences. An empty text, an empty pattern
 * or a pattern longer than text gives a copy of text. The result is always
 * whole, however long (a 16,000-byte text of one repeated byte, that byte as
 * pattern and a two-byte replacement, gives 32,000 bytes; 40,000 such bytes
 * give 80,000), and nothing is written outside it. A result of 4 GiB or
 * more cannot be made: it is the null handle, the empty string. */
VEKAPI_EXPORT BSTR WINAPI VEKStrTran(BSTR text, BSTR pattern, BSTR replacement);

/* The pad functions fit text to exactly length bytes. Length is a 16-bit
 * signed number in a 32-bit slot: only the low 16 bits count, so 65,541
 * means 5 and 65,535 means -1; a negative length counts as 0 (the empty
 * string). The fill byte is the space. */

/* Text then spaces; a longer text gives its first length bytes. */
VEKAPI_EXPORT BSTR WINAPI VEKPadR(BSTR text, int32_t length);
/* Text centred: half the spaces before it, rounded down, the rest after it;
 * a longer text gives the length bytes after its first
 * (n - length) / 2 bytes, rounded down, so an odd surplus drops the extra byte
 * on the right. */
VEKAPI_EXPORT BSTR WINAPI VEKPadC(BSTR text, int32_t length);
/* Spaces then text; a longer text gives its last length bytes. */
VEKAPI_EXPORT BSTR WINAPI VEKPadL(BSTR text, int32_t length);

#ifdef __cplusplus
}
#endif

#endif
