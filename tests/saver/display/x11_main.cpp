// The effect tests on the native X11 backend, on an X server of their own:
// the saver form over a screen of 640 x 480, or with --hosted in a window of
// 640 x 480 that another connection made, as a screen-saver daemon makes one. The worked examples hold pixel for pixel
// on the form's surface, and the screen shows what was drawn.
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "display/credits.h"
#include "effect_backend.h"
#include "toolkit/x11/x11_platform.h"

namespace {

// Another client: the daemon's window, and what the screen shows.
struct OtherClient {
  explicit OtherClient(bool hosted) : connection(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(connection)) return;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    root = screen->root;
    if (!hosted) return;
    window = xcb_generate_id(connection);
    const std::uint32_t values[] = {screen->black_pixel, 1};
    // Away from the top-left, where a window of the form's own would lie.
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 100, 50, 640, 480, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(connection, window);
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
  }
  ~OtherClient() { xcb_disconnect(connection); }
  // What the screen shows in the form's place, as 0xFFRRGGBB.
  Frame Shown(int width, int height) {
    Frame frame(width, height, 0);
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> image(
        xcb_get_image_reply(connection,
                            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP,
                                          window != 0 ? window : root, 0, 0,
                                          static_cast<std::uint16_t>(width),
                                          static_cast<std::uint16_t>(height), ~0u),
                            nullptr),
        &std::free);
    const auto count = static_cast<std::size_t>(width) * height;
    if (!image || xcb_get_image_data_length(image.get()) < static_cast<int>(count * 4)) return frame;
    const auto* pixels = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image.get()));
    for (std::size_t i = 0; i < count; ++i) frame.pixels[i] = 0xFF000000u | (pixels[i] & 0xFFFFFFu);
    return frame;
  }

  xcb_connection_t* connection;
  xcb_window_t root = 0;
  xcb_window_t window = 0;
};

class X11EffectBackend : public EffectBackend {
 public:
  X11EffectBackend(std::unique_ptr<toolkit::Platform> platform, std::uint64_t window)
      : platform_(std::move(platform)), window_(window) {}
  toolkit::Platform& platform() override { return *platform_; }
  bool IsMemory() const override { return false; }
  void SetScreen(int, int) override {}
  std::uint64_t HostWindow() const override { return window_; }

 private:
  std::unique_ptr<toolkit::Platform> platform_;
  std::uint64_t window_;
};

X11EffectBackend* backend = nullptr;
OtherClient* other = nullptr;

using X11OnScreen = EffectTest;

// The difference between the form's surface and the screen once the server
// has shown what the yields sent (it serves each client in turn, and a
// yield sends at most one picture a refresh).
std::string ScreenDifference(const Frame& drawn) {
  std::string difference;
  for (int attempt = 0; attempt < 200; ++attempt) {
    difference = Difference(drawn, other->Shown(drawn.width, drawn.height));
    if (difference.empty()) break;
    toolkit::CurrentPlatform().ProcessPendingEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return difference;
}

// The puzzle's set-up, the marquee's first steps and a slide's frames, as
// the screen shows them after a yield.
TEST_F(X11OnScreen, WhatIsDrawnIsWhatTheScreenShows) {
  ASSERT_EQ(Width(), 640);
  ASSERT_EQ(Height(), 480);
  ASSERT_EQ(Puzzle(), 0);
  toolkit::YieldEvents();
  EXPECT_EQ(ScreenDifference(Screen()), "");
  ASSERT_EQ(Marquee(1), 0);
  ASSERT_EQ(Marquee(1), 0);
  toolkit::YieldEvents();
  EXPECT_EQ(ScreenDifference(Screen()), "");
}

}  // namespace

EffectBackend& Backend() { return *backend; }

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  bool hosted = false;
  for (int i = 1; i < argc; ++i) hosted = hosted || std::strcmp(argv[i], "--hosted") == 0;
  OtherClient client(hosted);
  if (xcb_connection_has_error(client.connection) || (hosted && client.window == 0)) {
    std::fprintf(stderr, "no X display for the tests\n");
    return 1;
  }
  other = &client;
  std::string reason;
  std::unique_ptr<toolkit::Platform> platform = CreateX11Platform(argc, argv, &reason);
  if (!platform) {
    std::fprintf(stderr, "no X11 backend: %s\n", reason.c_str());
    return 1;
  }
  X11EffectBackend x11(std::move(platform), client.window);
  backend = &x11;
  InitCreditTexts();
  const int status = RUN_ALL_TESTS();
  backend = nullptr;
  other = nullptr;
  return status;
}
