// What reaches an X screen, for effects_bench.py: the pictures shown on it,
// counted through the Damage extension on the root window, and the bytes of
// pixmaps that the other clients hold on the server (X-Resource).
//
//   x11_pictures
//
// Each line read from standard input is answered by one line on standard
// output: "PICTURES PIXMAP_BYTES". A picture is a burst of drawing: the
// damage that one client's batch of requests makes, told from the next by a
// pause of at least a few milliseconds of the server's clock, shorter than a
// refresh. The damage is taken back at each notice, so that the server sends
// one notice per picture, not one per request.
#include <poll.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/res.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr std::uint32_t kPauseMs = 4;

std::uint64_t OthersPixmapBytes(xcb_connection_t* c) {
  const std::uint32_t own = xcb_get_setup(c)->resource_id_base;
  xcb_res_query_clients_reply_t* clients =
      xcb_res_query_clients_reply(c, xcb_res_query_clients(c), nullptr);
  if (clients == nullptr) return 0;
  std::uint64_t total = 0;
  for (auto it = xcb_res_query_clients_clients_iterator(clients); it.rem > 0; xcb_res_client_next(&it)) {
    if (it.data->resource_base == own) continue;
    xcb_res_query_client_pixmap_bytes_reply_t* bytes = xcb_res_query_client_pixmap_bytes_reply(
        c, xcb_res_query_client_pixmap_bytes(c, it.data->resource_base), nullptr);
    if (bytes == nullptr) continue;
    total += static_cast<std::uint64_t>(bytes->bytes) + (static_cast<std::uint64_t>(bytes->bytes_overflow) << 32);
    free(bytes);
  }
  free(clients);
  return total;
}

}  // namespace

int main() {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "x11_pictures: no X display (DISPLAY)\n");
    return 2;
  }
  const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c, &xcb_damage_id);
  if (damage == nullptr || !damage->present) {
    std::fprintf(stderr, "x11_pictures: the X server has no Damage extension\n");
    return 2;
  }
  free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
  free(xcb_res_query_version_reply(c, xcb_res_query_version(c, 1, 2), nullptr));
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const xcb_damage_damage_t record = xcb_generate_id(c);
  xcb_damage_create(c, record, root, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
  xcb_flush(c);

  std::uint64_t pictures = 0;
  bool any = false;
  std::uint32_t last = 0;
  pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
  for (;;) {
    // The replies to a question may have brought notices into the queue,
    // which the socket no longer shows: they are taken before any wait.
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
      if ((event->response_type & 0x7f) == damage->first_event + XCB_DAMAGE_NOTIFY) {
        const auto* notice = reinterpret_cast<xcb_damage_notify_event_t*>(event);
        if (!any || notice->timestamp - last >= kPauseMs) ++pictures;
        any = true;
        last = notice->timestamp;
        xcb_damage_subtract(c, record, XCB_NONE, XCB_NONE);
      }
      free(event);
    }
    xcb_flush(c);
    if (xcb_connection_has_error(c)) return 0;
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents != 0) {
      char line[64];
      const ssize_t n = read(STDIN_FILENO, line, sizeof line);
      if (n <= 0) return 0;
      std::printf("%llu %llu\n", static_cast<unsigned long long>(pictures),
                  static_cast<unsigned long long>(OthersPixmapBytes(c)));
      std::fflush(stdout);
    }
  }
}
