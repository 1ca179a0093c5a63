/*
 * Opens its own connection to the X server, on request makes a mapped window there whose id
 * another client can use, and reads pixels back from that window or, without one, from the root.
 */
#include "x_screen.h"

#include <cstdlib>
#include <memory>

XScreen::XScreen(bool daemonWindow) : connection(xcb_connect(nullptr, nullptr)) {
  if (xcb_connection_has_error(connection)) return;
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  root = screen->root;
  if (!daemonWindow) return;
  window = xcb_generate_id(connection);
  // Values go in ascending order of their mask bits: back pixel, then override-redirect, which
  // keeps a window manager from moving or framing the window.
  const std::uint32_t values[] = {screen->black_pixel, 1};
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 100, 50, 640, 480, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                    XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
  xcb_map_window(connection, window);
  // Waiting for any reply makes the server process the create and map first, so the id is valid
  // for other connections.
  std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

XScreen::~XScreen() { xcb_disconnect(connection); }

bool XScreen::Connected() const { return xcb_connection_has_error(connection) == 0; }

Frame XScreen::Shown(int width, int height) {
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
  // A failed or short reply leaves every pixel 0, which no opaque pixel equals.
  if (!image || xcb_get_image_data_length(image.get()) < static_cast<int>(count * 4)) return frame;
  const auto* pixels = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image.get()));
  // The top byte is replaced: 0x00112233 becomes 0xFF112233.
  for (std::size_t i = 0; i < count; ++i) frame.pixels[i] = 0xFF000000u | (pixels[i] & 0xFFFFFFu);
  return frame;
}
