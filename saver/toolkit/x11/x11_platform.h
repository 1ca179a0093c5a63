// The native X11 backend of the forms layer: the saver's windows drawn and
// paced through xcb, with no other toolkit in the process.
#pragma once

#include <memory>
#include <string>

#include "toolkit/toolkit.h"

// The backend on the display DISPLAY names, or null, with the reason in
// `reason` (in the user's words), when no X display serves; `answers` then
// tells whether the display answered all the same (a screen the backend
// does not draw on: one that is not 24-bit true colour).
std::unique_ptr<toolkit::Platform> CreateX11Platform(int& argc, char** argv,
                                                     std::string* reason = nullptr,
                                                     bool* answers = nullptr);
