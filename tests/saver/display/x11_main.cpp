// The effect tests on the native X11 backend, on an X server of their own:
// the saver form over a screen of 640 x 480, or with --hosted in a window of
// 640 x 480 that another connection made, as a screen-saver daemon makes one. The worked examples hold pixel for pixel
// on the form's surface, and the screen shows what was drawn.
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "display/credits.h"
#include "effect_backend.h"
#include "x_screen.h"
#include "toolkit/x11/x11_platform.h"

namespace {

XScreenEffectBackend* backend = nullptr;

}  // namespace

EffectBackend& Backend() { return *backend; }

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  bool hosted = false;
  for (int i = 1; i < argc; ++i) hosted = hosted || std::strcmp(argv[i], "--hosted") == 0;
  XScreen client(hosted);
  if (!client.Connected() || (hosted && client.window == 0)) {
    std::fprintf(stderr, "no X display for the tests\n");
    return 1;
  }
  std::string reason;
  std::unique_ptr<toolkit::Platform> platform = CreateX11Platform(argc, argv, &reason);
  if (!platform) {
    std::fprintf(stderr, "no X11 backend: %s\n", reason.c_str());
    return 1;
  }
  XScreenEffectBackend x11(std::move(platform), client);
  backend = &x11;
  InitCreditTexts();
  const int status = RUN_ALL_TESTS();
  backend = nullptr;
  return status;
}
