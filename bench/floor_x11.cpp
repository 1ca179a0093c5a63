// The least a picture of the saver can cost on X, for effects_bench.py: a
// full-screen window, and at each refresh the drawing of one step of an
// effect done on the server straight into the window, then a wait for the
// next refresh through Present (one wakeup a refresh, nothing else).
//
//   floor_x11 --block=WxH --step=N --shape=marquee|puzzle
//
// marquee: a block of W x H from a pixmap copied one step further left each
// refresh, its last column made black (the marquee's two copies); it wraps
// round from the left edge. puzzle: a block of W x H inside the window
// copied N pixels across and the strip it left made black (a slide step's
// two copies), back and forth over one tile's width.
#include <xcb/present.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "floor_shape.h"

namespace {

// A pixmap of the block's size holding a picture (a gradient), sent in
// bands that fit any request size.
xcb_pixmap_t MakePicture(xcb_connection_t* c, xcb_screen_t* screen, const FloorShape& shape) {
  const int width = shape.blockWidth, height = shape.blockHeight;
  const xcb_pixmap_t pixmap = xcb_generate_id(c);
  xcb_create_pixmap(c, screen->root_depth, pixmap, screen->root, static_cast<std::uint16_t>(width),
                    static_cast<std::uint16_t>(height));
  const xcb_gcontext_t gc = xcb_generate_id(c);
  xcb_create_gc(c, gc, pixmap, 0, nullptr);
  const int band = 16;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * band);
  for (int top = 0; top < height; top += band) {
    const int rows = std::min(band, height - top);
    for (int y = 0; y < rows; ++y) {
      for (int x = 0; x < width; ++x) {
        pixels[static_cast<std::size_t>(y) * width + x] = shape.Pixel(x, top + y);
      }
    }
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, static_cast<std::uint16_t>(width),
                  static_cast<std::uint16_t>(rows), 0, static_cast<std::int16_t>(top), 0,
                  screen->root_depth, static_cast<std::uint32_t>(rows * width * 4),
                  reinterpret_cast<const std::uint8_t*>(pixels.data()));
  }
  xcb_free_gc(c, gc);
  return pixmap;
}

}  // namespace

int main(int argc, char** argv) {
  FloorShape shape;
  if (!shape.Parse(argc, argv)) {
    std::fprintf(stderr, "usage: floor_x11 --block=WxH --step=N --shape=marquee|puzzle\n");
    return 2;
  }
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "floor_x11: no X display (DISPLAY)\n");
    return 2;
  }
  const xcb_query_extension_reply_t* present = xcb_get_extension_data(c, &xcb_present_id);
  if (present == nullptr || !present->present) {
    std::fprintf(stderr, "floor_x11: the X server has no Present extension\n");
    return 2;
  }
  free(xcb_present_query_version_reply(c, xcb_present_query_version(c, 1, 0), nullptr));
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const int width = screen->width_in_pixels, height = screen->height_in_pixels;

  const xcb_window_t window = xcb_generate_id(c);
  const std::uint32_t windowValues[] = {screen->black_pixel, 1};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0,
                    static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                    XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, windowValues);
  xcb_map_window(c, window);
  const xcb_gcontext_t gc = xcb_generate_id(c);
  const std::uint32_t gcValues[] = {screen->black_pixel, 0};
  xcb_create_gc(c, gc, window, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES, gcValues);
  const xcb_pixmap_t picture = MakePicture(c, screen, shape);

  const std::uint32_t presentEvents = xcb_generate_id(c);
  xcb_present_select_input(c, presentEvents, window, XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY);
  xcb_special_event_t* notices = xcb_register_for_special_xge(c, &xcb_present_id, presentEvents, nullptr);

  const auto bw = static_cast<std::uint16_t>(shape.blockWidth);
  const auto bh = static_cast<std::uint16_t>(shape.blockHeight);
  shape.Start(width, height);
  const auto y = static_cast<std::int16_t>(shape.y);
  if (!shape.marquee) {
    xcb_copy_area(c, picture, window, gc, 0, 0, static_cast<std::int16_t>(shape.x), y, bw, bh);
  }

  std::uint32_t serial = 0;
  xcb_present_notify_msc(c, window, ++serial, 0, 0, 0);
  xcb_flush(c);
  for (;;) {
    xcb_generic_event_t* event = xcb_wait_for_special_event(c, notices);
    if (event == nullptr) break;  // the connection is gone
    const std::uint64_t msc = reinterpret_cast<xcb_present_complete_notify_event_t*>(event)->msc;
    free(event);
    // Nothing else is selected; whatever the server sends besides is dropped.
    while (xcb_generic_event_t* other = xcb_poll_for_queued_event(c)) free(other);

    const int from = shape.x, direction = shape.direction;
    const int to = shape.Advance(width);
    if (shape.marquee) {
      xcb_copy_area(c, picture, window, gc, 0, 0, static_cast<std::int16_t>(to), y, bw, bh);
      const xcb_rectangle_t column = {static_cast<std::int16_t>(to + shape.blockWidth - 1), y, 1, bh};
      xcb_poly_fill_rectangle(c, window, gc, 1, &column);
    } else {
      xcb_copy_area(c, window, window, gc, static_cast<std::int16_t>(from), y, static_cast<std::int16_t>(to),
                    y, bw, bh);
      const int stripX = direction < 0 ? to + shape.blockWidth : from;
      const xcb_rectangle_t strip = {static_cast<std::int16_t>(stripX), y,
                                     static_cast<std::uint16_t>(shape.step), bh};
      xcb_poly_fill_rectangle(c, window, gc, 1, &strip);
    }
    xcb_present_notify_msc(c, window, ++serial, msc + 1, 0, 0);
    xcb_flush(c);
  }
  return 0;
}
