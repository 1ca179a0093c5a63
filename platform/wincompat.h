/* wincompat: the few Windows services that the VEKAPI library and its callers
 * need, for POSIX systems. The functions carry their Windows names and
 * signatures, so the library's sources are the same on both systems; on
 * Windows the system's KERNEL32 and OLEAUT32 provide them and this header is
 * not used.
 *
 * Every function accepts any argument: null pointers, a buffer size of 0,
 * names and values of any length. None keeps state between calls, and all are
 * safe to call from several threads or processes at once: writes of profiles
 * in one directory take turns under a lock on the directory, so writes of one
 * profile at the same moment each keep their change.
 *
 * Profile files
 * -------------
 * Profile files are bytes: names and values pass through unchanged, with no
 * code page conversion.
 *
 *  - Lines end in LF, CRLF or CR, mixed freely; the last line needs no line
 *    ending. Lines have no length limit.
 *  - A line whose first non-blank byte is '[' and that holds a ']' opens a
 *    section named by the bytes between '[' and the first ']'; text after
 *    the ']' is ignored. A '[' line without ']' is an ordinary line.
 *  - A line whose first non-blank byte is ';' is a comment.
 *  - Any other line holding '=' is an entry, split at its first '='. Lines
 *    before the first section belong to no section and are never found.
 *  - Blanks (space, tab) around section names, keys and values are not part
 *    of them, neither in the file nor in the names a caller gives. Names
 *    compare without regard to ASCII letter case; other bytes, inner blanks
 *    included, must match exactly.
 *  - A value of two or more bytes whose first and last bytes are the same
 *    quote (" or ') is read without them.
 *  - The first section of a name and the first key of a name in it win:
 *    later repeats are never read, and writes go to the first.
 *  - A file that holds a NUL byte is not a profile file. Such a file, a
 *    directory or any other file that is not a regular file, and a file that
 *    cannot be read, read as if missing and are never written.
 *
 * A write keeps every byte of the file that it does not need to change:
 *  - an existing value is replaced in place (the key's spelling and the
 *    blanks around '=' stay as they are, quotes of the old value go);
 *  - a missing key becomes the line "key=value" after the last entry of its
 *    section (right after the section line when it has none);
 *  - a missing section becomes "[section]" and "key=value" at the end;
 *  - new lines end in the file's own line ending, the first one it holds
 *    (LF in a new file or a file without any); when a line goes after a last
 *    line without line ending, that line gets one first.
 * Section and key are written without their surrounding blanks, the value
 * exactly as given. A write is refused (returns 0) when what it would write
 * could not be read back as written: a line break in the section, key or
 * value, a ']' in the section, an '=' in the key, or a key that would begin
 * with ';' or '['.
 * The new contents go to a new file in the same directory, which is flushed
 * to disk and then renamed over the old one, so the file is at every moment
 * either wholly old or wholly new; the new file of a writer that was killed
 * is removed by the next write of the same profile. The new file keeps the old one's
 * permission bits (and, where allowed, its owner); a profile reached through
 * a symbolic link is written at the link's target and the link stays. A
 * write to a file without any write permission bit, or that cannot be done
 * completely for any reason, returns 0 and leaves everything as it was.
 *
 * The Windows directory is $XDG_CONFIG_HOME/vekapi when XDG_CONFIG_HOME is
 * an absolute path, else $HOME/.config/vekapi (the password database's home
 * when HOME is unset or empty). Reading never creates it; the first write
 * of a profile in it creates it (mode 0700, missing parents too). */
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

/* A new string of len bytes copied from psz, followed by two NUL bytes.
 * When psz is null the len bytes are undefined, as on Windows, and the caller
 * must write all of them before the string is read; the two NUL bytes are
 * always there. Returns null when memory runs out, or when len is so close to
 * 4 GiB that the string with its count and NUL bytes would not fit in 32
 * bits (len above 0xFFFFFFF9). */
WINCOMPAT_API BSTR WINAPI SysAllocStringByteLen(LPCSTR psz, UINT len);
/* The byte count of bstr; 0 for a null handle. */
WINCOMPAT_API UINT WINAPI SysStringByteLen(BSTR bstr);
/* Frees a string made by SysAllocStringByteLen; a null handle is ignored. */
WINCOMPAT_API void WINAPI SysFreeString(BSTR bstr);

/* Profile files --------------------------------------------------------- */

/* Copies the value of key in section of file (the default when the file, the
 * section or the key is missing) into buf as NUL-terminated text, cut to
 * size - 1 bytes. Returns the bytes written, NUL not counted. With size 0 or
 * a null buf nothing is written and 0 is returned. A null default is the
 * empty text. A null section or key (the listing of names) is not supported:
 * buf gets the default; so does a null or empty file name. A file name
 * without '/' is taken in the Windows directory. Never creates or changes a
 * file. */
WINCOMPAT_API DWORD WINAPI GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR deflt,
                                                    LPSTR buf, DWORD size, LPCSTR file);
/* Stores value under key in section of file, creating the file (not its
 * directory, except the Windows directory), the section and the key as
 * needed. A null section, key or value (deleting) is not supported, nor a
 * null or empty file name: returns 0. Returns 1 on success, 0 on failure,
 * when nothing has changed. */
WINCOMPAT_API BOOL WINAPI WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value,
                                                     LPCSTR file);
/* The same on the system-wide profile, win.ini in the Windows directory. */
WINCOMPAT_API DWORD WINAPI GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR deflt, LPSTR buf,
                                             DWORD size);
WINCOMPAT_API BOOL WINAPI WriteProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value);

/* Directories and temporary files --------------------------------------- */

/* The Windows directory (see above), without a final '/'.
 * Writes it NUL-terminated into buf and returns its length; when it needs
 * size bytes or more, or buf is null, writes nothing and returns the size it
 * needs, NUL included. 0 on failure (no home directory can be found). */
WINCOMPAT_API UINT WINAPI GetWindowsDirectoryA(LPSTR buf, UINT size);
/* The system directory: the absolute directory that holds libwincompat.so.
 * As above. */
WINCOMPAT_API UINT WINAPI GetSystemDirectoryA(LPSTR buf, UINT size);
/* Names a temporary file dir + "/" + prefix + 4 upper-case hex digits +
 * ".tmp" (the prefix cut to 3 bytes, a null prefix taken as empty, no '/'
 * added when dir ends in one, an empty dir the current directory) and writes the name into buf, which must hold
 * MAX_PATH bytes.
 * With unique 0 the number is chosen, from 1 to FFFF starting at a random
 * point, so that the name is new: the file is created empty with an
 * exclusive create (0600, no link followed) and closed, and on a clash the
 * next number is tried, up to all 65,535. Returns the number, or 0 when every
 * number is taken or the directory does not allow new files.
 * With another unique its low 16 bits are the digits, no file is created and
 * unique is returned.
 * 0, with nothing created, when dir or buf is null or the name would not fit
 * in MAX_PATH bytes. */
WINCOMPAT_API UINT WINAPI GetTempFileNameA(LPCSTR dir, LPCSTR prefix, UINT unique, LPSTR buf);

#ifdef __cplusplus
}
#endif

#endif
