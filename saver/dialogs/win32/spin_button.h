// A pair of arrows, up above down, that raises one event per press: the
// dialogs' spin button, as a window class of ours (the system's up-down
// control lives in a DLL of its own). A press tells the parent through
// WM_COMMAND with the notification kSpinUp or kSpinDown; holding an arrow
// repeats nothing, and a click leaves the focus where it was, so that Enter
// still presses the dialog's default button. With the focus (by Tab), the Up
// and Down keys press the arrows too.
#pragma once

#include "toolkit/win32/win32_gdi.h"

namespace win32 {

inline constexpr WORD kSpinUp = 1;
inline constexpr WORD kSpinDown = 2;

// The window class; registered on first use.
const wchar_t* SpinButtonClass();

}  // namespace win32
