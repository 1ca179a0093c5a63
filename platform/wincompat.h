/* wincompat: the few Windows services that the VEKAPI library and its callers
 * need, for POSIX systems. The functions carry their Windows names and
 * signatures, so the library's sources are the same on both systems; on
 * Windows the system's KERNEL32 and OLEAUT32 provide them and this header is
 * not used.
 *
 * Profile files are bytes: names and values pass through unchanged, with no
 * code page conversion. Section and key names compare without regard to ASCII
 * letter case. See README.md ("Profile files") for the full behaviour. */
#ifndef WINCOMPAT_H
#define WINCOMPAT_H

#include <stdint.h>

#if defined(_WIN32)
#error "wincompat.h is for POSIX systems; on Windows include <windows.h> and <oleauto.h>"
#endif

#ifdef WINCOMPAT_BUILD
#define WINCOMPAT_API __attribute__((visibility("default")))
#else
#define WINCOMPAT_API
#endif

#define WINAPI

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t BOOL;
typedef uint32_t DWORD;
typedef uint32_t UINT;
typedef char *LPSTR;
typedef const char *LPCSTR;
typedef uint16_t OLECHAR;
/* A byte string: a 32-bit byte count, the bytes, two NUL bytes. The handle
 * points at the first byte; a null handle is the empty string. */
typedef OLECHAR *BSTR;

#ifndef MAX_PATH
#define MAX_PATH 260
#endif

/* Byte strings ---------------------------------------------------------- */

/* A new string of len bytes copied from psz (left zeroed when psz is null),
 * followed by two NUL bytes. Returns null when memory runs out or len is
 * larger than the 32-bit count can describe. */
WINCOMPAT_API BSTR WINAPI SysAllocStringByteLen(LPCSTR psz, UINT len);
/* The byte count of bstr; 0 for a null handle. */
WINCOMPAT_API UINT WINAPI SysStringByteLen(BSTR bstr);
/* Frees a string made by SysAllocStringByteLen; a null handle is ignored. */
WINCOMPAT_API void WINAPI SysFreeString(BSTR bstr);

/* Profile files --------------------------------------------------------- */

/* Copies the value of key in section of file (the default when the file, the
 * section or the key is missing) into buf as NUL-terminated text, cut to
 * size - 1 bytes. Returns the bytes written, NUL not counted. A null section
 * or key is not supported by this implementation: buf gets the default.
 * A file name without '/' is taken in the Windows directory. */
WINCOMPAT_API DWORD WINAPI GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR deflt,
                                                    LPSTR buf, DWORD size, LPCSTR file);
/* Stores value under key in section of file, creating the file, the section
 * and the key as needed. A null value or key is not supported: returns 0.
 * The file is replaced atomically. Returns nonzero on success, 0 on failure. */
WINCOMPAT_API BOOL WINAPI WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value,
                                                     LPCSTR file);
/* The same on the system-wide profile, win.ini in the Windows directory. */
WINCOMPAT_API DWORD WINAPI GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR deflt, LPSTR buf,
                                             DWORD size);
WINCOMPAT_API BOOL WINAPI WriteProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value);

/* Directories and temporary files --------------------------------------- */

/* The Windows directory: $XDG_CONFIG_HOME/vekapi, or ~/.config/vekapi.
 * Writes it NUL-terminated into buf and returns its length; when it needs
 * size bytes or more, writes nothing and returns the size it needs, NUL
 * included. 0 on failure. */
WINCOMPAT_API UINT WINAPI GetWindowsDirectoryA(LPSTR buf, UINT size);
/* The system directory: the directory that holds libwincompat.so. As above. */
WINCOMPAT_API UINT WINAPI GetSystemDirectoryA(LPSTR buf, UINT size);
/* Creates a new empty file named dir/prefix + 4 hex digits + ".tmp" (the
 * prefix cut to 3 bytes) and writes its name into buf, which must hold
 * MAX_PATH bytes. With unique 0 the digits are chosen so that the name is new
 * (exclusive create, retried on a clash; no link is followed); with another
 * value they are its low 16 bits and no file is created. Returns the number
 * used, 0 on failure. */
WINCOMPAT_API UINT WINAPI GetTempFileNameA(LPCSTR dir, LPCSTR prefix, UINT unique, LPSTR buf);

#ifdef __cplusplus
}
#endif

#endif
