// The effect tests on real surfaces of Windows: the Win32 backend, its forms
// drawn into DIB sections, on a screen that must be 640 x 480 at 96 dpi (the
// Wine tests give it one).
#include <gtest/gtest.h>

#include "effect_backend.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  return RunOnDesktopBackend(argc, argv);
}
