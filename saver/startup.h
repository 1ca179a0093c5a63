// The program's start: one copy at a time, the profile's path, the settings,
// then what the command line asks for.
#pragma once

#include <string>
#include <string_view>
#include <vector>

enum class StartMode { kSaver, kConfig, kNothing, kHelp, kVersion };

// The arguments after the program's name, joined by single spaces.
std::u16string CommandLine(const std::vector<std::string>& arguments);
// Letters in capitals (ASCII and Latin-1).
std::u16string UpperCase(std::u16string_view text);
// "/S" and "/C" in either case, exactly over the whole text; "--help" and
// "--version"; anything else is nothing.
StartMode ModeOf(std::u16string_view commandLine);

// The profile beside the program: its directory, "/", its name without the
// extension, ".INI". The bytes of the path are kept as they are (see
// SaverSettingsRecord::IniPath).
std::u16string IniPathFor(std::string_view programPath);

// Takes the lock that says this program (by its canonical path) is running,
// in $XDG_RUNTIME_DIR. False when another copy holds it. Where no lock can
// be made the program runs. The lock lasts until the process ends.
bool AcquireSingleInstance(const std::string& programPath);

// Main of the program; returns the exit status.
int RunProgram(int argc, char** argv);
