// The services of the operating system that the program needs beside its
// forms: the program's own file and command line, loading a library and
// finding a function in it, and the lock that lets one copy run at a time.
// Each system has its own files (posix_*.cpp, win32_*.cpp); the portable code
// of the forms layer and start-up are written against this header only.
#pragma once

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

// The argument text the program was started with, without the program's own
// name: on POSIX the arguments joined by single spaces, read as UTF-8.
std::u16string CommandLineText(int argc, char** argv);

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

}  // namespace toolkit::system
