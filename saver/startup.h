// The program's start: one copy at a time, the profile's path, the settings,
// then what the command line asks for.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "toolkit/toolkit.h"

enum class StartMode { kSaver, kConfig, kNothing, kHelp, kVersion };

// Letters in capitals (ASCII and Latin-1).
std::u16string UpperCase(std::u16string_view text);
// "/S" and "/C" in either case, exactly over the whole text; "--help" and
// "--version"; anything else is nothing.
StartMode ModeOf(std::u16string_view commandLine);

// The profile beside the program: its directory, the name of the program
// without its extension, ".INI". The bytes of the path are kept as they are
// (see SaverSettingsRecord::IniPath).
std::u16string IniPathFor(std::string_view programDirectory, std::string_view programName);

// Where the settings live. The profile beside the program while the user may
// write it there: the file when it exists, else its folder (a copied or built
// tree). Otherwise (an installed copy) the user's own profile, tezsaver/ and
// the profile's name in the user's settings folder, which the profile beside
// the program, if any, gives its starting values until it exists.
struct ProfileLocation {
  std::u16string iniPath;      // where the settings are saved (SaverSettings.IniPath)
  std::u16string readIniPath;  // where they are read from, when not there
};
ProfileLocation LocateProfile(std::string_view programDirectory, std::string_view programName);

// What start-up needs of the desktop it shows its windows on; main() gives
// the backend and the dialogs the program is built with.
struct Desktop {
  // The forms backend, made on the command line, in the modes with a window.
  std::unique_ptr<toolkit::Platform> (*createPlatform)(int& argc, char** argv) = nullptr;
  // Shows frmSaverConfig modally over SaverSettings; returns when it is gone.
  void (*showConfigDialog)() = nullptr;
};

// Main of the program; returns the exit status.
int RunProgram(int argc, char** argv, const Desktop& desktop);
