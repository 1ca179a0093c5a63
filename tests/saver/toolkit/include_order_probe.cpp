// Built, never run: the core's headers in the order that once broke the build.
// The libraries' header comes first, and on Windows it brings all of
// <windows.h>, whose macros must not reach the forms layer's names.
#include "vekapi.h"

#include "display/puzzle.h"
#include "toolkit/toolkit.h"

void IncludeOrderProbe() {
  toolkit::YieldEvents();
  toolkit::YieldFrame();
}
