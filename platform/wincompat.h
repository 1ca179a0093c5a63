/* wincompat: the few Windows services that the VEKAPI library and its callers
 * need, for POSIX systems. The functions carry their Windows names and
 * signatures, so the library's sources are the same on both systems; on
 * Windows the system's KERNEL32 and OLEAUT32 provide them and this header is
 * not used.
 *
 * Every function accepts any argument: null pointers, a buffer size of 0,
 * names and values of any length. None keeps state between calls, and all are
 * safe to call from several threads or processes at once: writes of one
 * profile take turns under a lock that only its writers can take, so writes
 * of one profile at the same moment each keep their change.
 *
 * Profile files
 * -------------
 * Profile files are bytes: names and values pass through unchanged, with no
 * code page conversion.
 *
 *  - Lines end in LF, CRLF or CR, mixed freely; the last line needs no line
 *    ending. A line may be as long as the file.
 *  - A UTF-8 byte-order mark (EF BB BF) at the start of the file is no part
 *    of the first line; a write keeps it. The bytes after it are not
 *    converted from UTF-8.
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
 *  - Some files are no profile: one of more than 16 MB (16,777,216 bytes),
 *    one that begins with a UTF-16 byte-order mark (FF FE or FE FF: such
 *    files need a conversion this layer does not make), one that holds a
 *    NUL byte, a directory or anything else that is not a regular file, and
 *    a file that cannot be read. They are never written, and a read gives
 *    the default: at once for the size, the mark and the kind of file, and
 *    on reaching the line with the NUL byte for that.
 *  - A read goes through the file line by line and stops at its answer: at
 *    the key, or at the end of the section (the next section line). It holds
 *    about a line at a time, never the file, so a line after the answer,
 *    NUL bytes included, plays no part in it.
 *
 * Profile names. A name without '/' or '\' is a file in the Windows
 * directory (below); any other is a path as given, '\' taken as '/', so
 * ".\tez.ini" is tez.ini in the current directory (a drive letter means
 * nothing). When nothing has the name given, the file in the same folder
 * whose name differs only in ASCII letter case is the profile, read and
 * written: the first in byte order ("CASETEST.ini" before "CaseTest.ini")
 * when several do. Folders in the path must match exactly. A file that a
 * write creates takes the name as the caller spelt it.
 *
 * Links. A path is walked a name at a time, and symbolic links on it are
 * followed by the rule the kernel keeps when fs.protected_symlinks is set,
 * whatever its setting: in a folder that anyone may write and that has the
 * sticky bit (/tmp), a link is followed only when the caller or the
 * folder's owner owns it. Another user's link there is never followed: a
 * read gives the default, a write returns 0 and nothing is written
 * anywhere. The match in another letter case never takes another user's
 * name in such a folder, and a write never changes another user's file
 * there (the sticky bit keeps the caller from replacing it, and waiting on
 * its owner's lock would let that user stall every write): it returns 0.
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
 * (".<name>.<pid>-<8 hex digits>.tmp") is removed by a later write of the
 * same profile once its process is gone, if it is the writer's own. The new
 * file keeps the old one's permission bits and, where allowed, its owner
 * (the superuser) or its group (a member of it); a set-id bit goes with an
 * owner or group it could not keep. A profile reached through a symbolic
 * link that the rule above follows is written at the link's target and the
 * link stays. A write to a file without any write permission bit, or that
 * cannot be done completely for any reason, returns 0 and leaves everything
 * as it was.
 * Where the folder refuses new files (no write permission) but the profile
 * itself may be written, the write goes into the file, as on Windows. It
 * first reserves the room a longer file needs, so a full disk fails the
 * write before any byte changes; then it writes, in one pass, the new
 * contents from the first byte that differs to the end (a shorter content
 * padded with line feeds to the old length), cuts the file to its new length
 * and flushes it; should a write fail on the way, the old bytes are put back.
 * The file stays the same file (links, owner, permission bits). What a kill
 * can leave: the old file, the new one, or the new one followed by empty
 * lines (killed between the pass and the cut: the same entries); only a kill
 * inside the pass itself, which the kernel may stop between pages, or a
 * crash of the machine, can leave new bytes followed by old ones. A reader
 * at that moment may see the same. Where the file system cannot reserve
 * room, a disk that fills up meanwhile is met by putting the old bytes back,
 * which needs no new room. A folder that refuses new files and holds no
 * profile yet gets none: the write returns 0.
 * Writers of one profile take turns under a write lock (fcntl, per open
 * file) on the profile's first byte, which only a descriptor open for
 * writing can take: only those who may write the profile can hold it, and
 * no file that anyone else could make stands between two writers. A profile
 * that does not exist yet is created exclusively, empty, then locked (and
 * removed again if the write fails; a kill before the rename may leave it
 * empty, which reads as no profile). A writer that gets the lock after
 * another checks that the name still holds the file it locked, and takes
 * the one that replaced it. A reader's read lock on that byte, or a file
 * system that keeps no locks, is passed over: the write goes on without the
 * lock (writers never take read locks), so no reader can stall a write. No
 * clock runs out between honest writers: a write waits as long as the
 * profile keeps changing, and gives up, returning 0 and changing nothing,
 * only when the lock stays taken while the profile has not changed for 30
 * seconds (a writer stopped in a debugger, a lock never let go). The kernel
 * drops the lock of a writer that dies.
 *
 * The default of a read loses its trailing spaces ("x  " gives "x"), as on
 * Windows; tabs and leading spaces stay.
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
 * empty text, and a default's trailing spaces are cut. A null section or
 * key (the listing of names) is not supported: buf gets the default; so does
 * a null or empty file name. A file name without '/' or '\' is taken in the
 * Windows directory. Never creates or changes a file. */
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
