// The services of the operating system that the program needs beside its
// forms: the program's own file and command line, loading a library and
// finding a function in it, the lock that lets one copy run at a time, and
// the few file operations that keep the profile whole.
// Each system has its own files (posix_*.cpp, win32_*.cpp); the portable code
// of the forms layer and start-up are written against this header only.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace toolkit::system {

// The program file, links resolved, as the system names it.
std::string ProgramPath();
// The folder that holds the program file, without a trailing separator
// except for a root ("/", "C:\").
std::string ProgramDirectory();
// The program file's name without its extension ("Tezsaver" for
// Tezsaver.scr).
std::string ProgramName();
// Joins a folder and a file name with the system's separator, adding none
// when the folder already ends in one.
std::string JoinPath(std::string_view directory, std::string_view name);
// The folder that holds the file of the path, as ProgramDirectory gives one
// ("." for a bare name).
std::string FolderOf(const std::string& path);
// A path's bytes as the text a user reads (UTF-8 on POSIX desktops, the ANSI
// code page on Windows).
std::u16string PathText(const std::string& path);

// The argument text the program was started with, without the program's own
// name: on POSIX the arguments joined by single spaces, read as UTF-8.
std::u16string CommandLineText(int argc, char** argv);

// The environment variable by which this system's screen-saver daemons give
// the saver a window of theirs to draw into (XSCREENSAVER_WINDOW on the X
// desktops); null where they give none (Windows hands its preview's window
// over on the command line, as "/P", which shows nothing).
const char* HostWindowVariable();

// Ends the process by the signal, its default action restored (POSIX; a
// number no signal has ends it with status 128 and the number).
[[noreturn]] void EndBySignal(int signalNumber);

// An opened library, or null.
using LibraryHandle = void*;
// Opens the library file at the path (a bare name goes through the system's
// search). On failure returns null and puts the loader's reason in error.
LibraryHandle OpenLibrary(const std::string& path, std::string& error);
// The function's address in the library, or null with the reason in error.
void* FindFunction(LibraryHandle library, const char* name, std::string& error);

// The lock that says a program of this key (its canonical path) is running.
struct InstanceLock {
  enum Result {
    kAcquired,     // held until the process ends, however it ends
    kRunning,      // another process holds it
    kUnavailable,  // no lock can be had here: the program must not run unguarded
  };
  Result result = kUnavailable;
  // Why there is no lock; for kAcquired, empty or a warning (the folder the
  // lock went to instead of the one asked for).
  std::string message;
};
// Takes the lock, in a folder only the user can write (on POSIX
// $XDG_RUNTIME_DIR, else a folder of the user's own in the temporary folder).
InstanceLock AcquireSingleInstance(const std::string& key);

// Files of the profile (posix_files.cpp). Paths are the system's bytes. A
// profile's path names what the library takes it for: the file of that name,
// else the one in the same folder whose name differs only in ASCII letter
// case (the first in byte order). In a folder that anyone may write and that
// has the sticky bit (on Windows, one that lets others add files), a link
// (a reparse point) is followed only when the user or the folder's owner
// owns it, and another user's name there is never taken for the profile.

// True when anything, even a dangling link, is the profile of the path.
bool ProfileExists(const std::string& path);
// True when the profile of the path exists but the library would not read
// it: not a regular file, over 16 MB, a NUL byte, a UTF-16 mark, a link that
// is not followed (on Windows: not a file, or over 16 MB). Nothing is copied
// or written then.
bool IsUnusableProfile(const std::string& path);
// What keeps the user from writing the profile of the path for another
// user's sake: a link on its way that is not followed (see above), or, in
// such a folder, a profile of another user's, which the user may not
// replace. Nothing is read or written through the link; the file is read
// but never written.
enum class ForeignProfile { kNone, kLink, kFile };
ForeignProfile ForeignProfileOf(const std::string& path);
// Whether the user may change the profile of the path: an existing regular
// file of its own to change (not another user's, above) with a write bit set
// that the user may write (no write bit marks a read-only file even for the
// superuser), or, where there is none, a folder that takes new files.
bool MayWrite(const std::string& path);
// The user's folder for settings: $XDG_CONFIG_HOME when it is an absolute
// path, else .config in the home folder ($HOME, else the account's); empty
// when there is no home folder either.
std::string UserConfigDirectory();
// Makes the folder and the missing folders above it, new ones private to the
// user (mode 0700). True when the folder is there afterwards.
bool MakeDirectories(const std::string& path);

// A copy of a file that is changed whole and then takes the file's place, so
// that the file gets all of the changes or none.
struct ScratchFile {
  std::string path;
  // Its name in the profile's folder, when it is beside the profile.
  std::string name;
  // Beside the file it replaces (then by rename), or in the user's own
  // folder (on POSIX one that no one else may write), where the file's
  // folder takes no new files.
  bool beside = false;
  // For the write in place: the file's bytes and identity when copied, so
  // that a file changed meanwhile is not overwritten, and a failed write
  // puts them back.
  std::string original;
  unsigned long long device = 0;
  unsigned long long inode = 0;
  // Who may own the copy when it takes the profile's place: the user, or
  // the profile's own owner, whom a copy beside it is given (on POSIX).
  unsigned long long owner = 0;
  // The profile's writer lock (on POSIX), held from the copy to the
  // replacement so that no other writer's change falls between them;
  // released when the last copy of this record goes.
  std::shared_ptr<void> turn;
};
// Makes a new file holding the bytes of the file at path (none when there is
// no file) with its permission bits and, where it can, its owner: beside the
// file (a link's target) when its folder takes new files, else in the user's
// own folder. It is created exclusively, never through a link, written and
// read back through the descriptor it was made with. Scratch copies that
// earlier saves of this user left there are removed first. False, with
// nothing made, when the file is no profile, is another user's (see
// ForeignProfile) or no copy can be made. On POSIX the copy holds the
// profile's writer turn (a profile still to be made is made empty for it,
// and removed again if the save fails).
bool MakeScratchCopy(const std::string& path, ScratchFile& scratch);
// Puts the scratch copy in the place of the file at path, in one step: a
// rename beside it, else an overwrite in place of which the space is taken
// first and whose old bytes are put back when a write fails, so that a full
// disk or an I/O error leaves the file as it was. The copy is checked first
// (a regular file of the user's own, with one name, not a link, a profile)
// and its bytes are read through the descriptor that checked it. The scratch
// copy is gone afterwards. False when the file could not take the copy's
// place.
bool ReplaceWithScratch(const ScratchFile& scratch, const std::string& path);
// Removes a scratch copy that will not be used.
void RemoveScratch(const ScratchFile& scratch);

}  // namespace toolkit::system
