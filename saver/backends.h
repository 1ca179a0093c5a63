// The program's forms backends, in the order they are asked when the
// program starts (toolkit/backend_choice.h):
//
//   wayland  "/S" where WAYLAND_DISPLAY is set and QT_QPA_PLATFORM names no
//            other Qt platform (and no daemon's window is given with an X
//            display beside it, which X serves): the Wayland backend
//   x11      "/S" where DISPLAY is set and QT_QPA_PLATFORM names no Qt
//            platform but xcb: the native X11 backend
//   qt       "/C" always; "/S" where neither of those was offered, or where
//            the X display answers but x11 does not draw on it: the Qt
//            backend and the dialogs, from the module beside the program
//   win32    on Windows, the only one: the Win32 backend and dialogs
//
// Each entry asks the session itself whether it offers it; the first that
// serves is used. An entry that fails on a display the session names says
// why on standard error, and the next is asked (a Wayland session whose
// compositor does not answer falls to its X display).
#pragma once

#include <span>

#include "toolkit/backend_choice.h"

// The table, linked into the program only (the tests link one backend
// each and make it themselves).
std::span<const toolkit::BackendEntry> ProgramBackends();
// Makes the backend for the use from the program's table, or the one
// TEZ_SAVER_BACKEND names; a null platform, when none can be made, once
// standard error has said why.
toolkit::MadeBackend MakeProgramBackend(toolkit::BackendUse use, int& argc, char** argv);
