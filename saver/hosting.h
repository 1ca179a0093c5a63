// "/S" in a window that a screen-saver daemon hands over. The daemons of the
// X desktop, and the lockers that run their modules, start a saver with the
// id of a window they made in XSCREENSAVER_WINDOW, and expect it to draw
// there; they own the input and end the saver with a signal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "toolkit/toolkit.h"


// The window id of a text: decimal digits, or 0x (0X) and hex digits, with
// blanks around; nullopt for anything else, 0 and ids beyond 32 bits included
// (no X window has them).
std::optional<std::uint64_t> ParseWindowId(std::string_view text);

// What XSCREENSAVER_WINDOW asks of "/S": 0 when it is unset or empty (the
// saver's own window). A text that is no window id prints a line on standard
// error and gives nullopt: the caller ends the program.
std::optional<std::uint64_t> HostWindowFromEnvironment();

// The window given after "/S" on the command line ("--window-id ID"): the
// same reading, and a text that is no window id prints a line on standard
// error naming the option and gives nullopt.
std::optional<std::uint64_t> HostWindowFromArgument(std::u16string_view text);

// The single-instance key: the program's canonical path, and for a hosted
// saver the window too, since a daemon runs one copy per monitor and one for
// its preview at the same time.
std::string InstanceKey(std::string_view programPath, std::uint64_t hostWindow);

// Whether the window exists on the platform's display, to draw into; when it
// does not, prints a line on standard error naming it and what gave it
// (givenBy: "--window-id", or the daemon's variable).
bool HostWindowReady(toolkit::Platform& platform, std::uint64_t window, std::string_view givenBy);
