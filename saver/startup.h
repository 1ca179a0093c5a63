// The program's start: one copy at a time, the profile's path, the settings,
// then what the command line asks for.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "toolkit/backend_choice.h"

enum class StartMode { kSaver, kConfig, kNothing, kHelp, kVersion };

// Letters in capitals (ASCII and Latin-1).
std::u16string UpperCase(std::u16string_view text);
// What a command line asks for.
struct StartRequest {
  StartMode mode = StartMode::kNothing;
  // "/S" and a window to draw into, as the daemons' settings programs give
  // one: the text of the ID of "--window-id ID" or "-window-id ID", as it
  // stands (it may be no window id at all).
  std::optional<std::u16string> windowArgument;
};
// "/S" and "/C" in either case, exactly over the whole text; "--help" and
// "--version". Besides, "/S" followed by the forms the screen-saver daemons'
// settings programs pass: "--window-id ID", "-window-id ID" (one word of any
// text), or "-root" (the whole screen, as a bare "/S"); the options exactly
// so, in lower case. Anything else is nothing.
StartRequest ReadCommandLine(std::u16string_view commandLine);
StartMode ModeOf(std::u16string_view commandLine);

// The profile beside the program: its directory, the name of the program
// without its extension, ".INI". The bytes of the path are kept as they are
// (see SaverSettingsRecord::IniPath).
std::u16string IniPathFor(std::string_view programDirectory, std::string_view programName);

// Where the settings live. The profile beside the program while the user may
// write it there: the file when it exists, else its folder (a copied or built
// tree). Otherwise (an installed copy) the user's own profile, tezsaver/ and
// the profile's name in the user's settings folder, which the profile beside
// the program, if any, gives its starting values until it exists. Another
// user's link in the profile's place beside the program (see system.h) keeps
// the profile there, so that the save is refused and the user told, rather
// than made elsewhere round it.
struct ProfileLocation {
  std::u16string iniPath;      // where the settings are saved (SaverSettings.IniPath)
  std::u16string readIniPath;  // where they are read from, when not there
};
ProfileLocation LocateProfile(std::string_view programDirectory, std::string_view programName);

// What start-up needs of the desktop it shows its windows on; main() gives
// the program's choice among its backends (backends.h).
struct Desktop {
  // Makes the forms backend for "/S" or "/C" on the command line, in the
  // modes with a window, with the dialogs' view for "/C". A null platform:
  // none could be made, and a line on standard error has said why.
  toolkit::MadeBackend (*makeBackend)(toolkit::BackendUse use, int& argc, char** argv) = nullptr;
};

// Main of the program; returns the exit status.
int RunProgram(int argc, char** argv, const Desktop& desktop);
