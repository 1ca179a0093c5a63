// The effect tests on the Qt backend on X, the saver form hosted in a window
// of 640 x 480 that another connection made, as a screen-saver daemon makes
// one for its saver: the worked examples hold pixel for pixel there, on the
// form's surface and on the screen.
#include <xcb/xcb.h>

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "display/credits.h"
#include "effect_backend.h"

namespace {

// The daemon's side: its own connection and window.
struct DaemonWindow {
  DaemonWindow() : connection(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(connection)) return;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    window = xcb_generate_id(connection);
    const std::uint32_t values[] = {screen->black_pixel, 1};
    // Away from the top-left, where a window of the form's own would lie.
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 100, 50, 640, 480, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(connection, window);
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
  }
  ~DaemonWindow() { xcb_disconnect(connection); }
  // What the screen shows in the window, as 0xFFRRGGBB.
  Frame Shown() {
    Frame frame(640, 480, 0);
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> image(
        xcb_get_image_reply(connection,
                            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, 640,
                                          480, ~0u),
                            nullptr),
        &std::free);
    if (!image || xcb_get_image_data_length(image.get()) < 640 * 480 * 4) return frame;
    const auto* pixels = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image.get()));
    for (int i = 0; i < 640 * 480; ++i) frame.pixels[i] = 0xFF000000u | (pixels[i] & 0xFFFFFFu);
    return frame;
  }

  xcb_connection_t* connection;
  xcb_window_t window = 0;
};

class HostedEffectBackend : public EffectBackend {
 public:
  HostedEffectBackend(int& argc, char** argv, std::uint64_t window)
      : platform_(toolkit::CreateDesktopPlatform(argc, argv)), window_(window) {}
  toolkit::Platform& platform() override { return *platform_; }
  bool IsMemory() const override { return false; }
  void SetScreen(int, int) override {}
  std::uint64_t HostWindow() const override { return window_; }

 private:
  std::unique_ptr<toolkit::Platform> platform_;
  std::uint64_t window_;
};

HostedEffectBackend* backend = nullptr;
DaemonWindow* daemonWindow = nullptr;

using HostedOnScreen = EffectTest;

// The difference between the form's surface and the screen once the server
// has shown what the last yield sent (it serves each client in turn).
std::string ScreenDifference(const Frame& drawn) {
  std::string difference;
  for (int attempt = 0; attempt < 100; ++attempt) {
    difference = Difference(drawn, daemonWindow->Shown());
    if (difference.empty()) break;
    toolkit::CurrentPlatform().ProcessPendingEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return difference;
}

// The puzzle's set-up and the marquee's first step, as the screen shows them
// after a yield.
TEST_F(HostedOnScreen, WhatIsDrawnIsWhatTheWindowShows) {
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
  DaemonWindow window;
  if (window.window == 0) {
    std::fprintf(stderr, "no X display to make the daemon's window on\n");
    return 1;
  }
  daemonWindow = &window;
  HostedEffectBackend hosted(argc, argv, window.window);
  backend = &hosted;
  InitCreditTexts();
  const int status = RUN_ALL_TESTS();
  backend = nullptr;
  daemonWindow = nullptr;
  return status;
}
