#include "toolkit/x11/x11_connection.h"

#include <xcb/dpms.h>
#include <xcb/present.h>
#include <xcb/randr.h>
#include <xcb/shm.h>
#include <unistd.h>
#include <xcb/xinput.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

namespace x11 {

namespace {

// Whether the screen's 0xFFRRGGBB pixels go to the server as they are: a
// 24-bit true-colour screen of 32 bits a pixel, in the client's byte order.
bool TrueColour(const xcb_setup_t* setup, const xcb_screen_t* screen) {
  bool fourBytes = false;
  for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem > 0; xcb_format_next(&f)) {
    if (f.data->depth == screen->root_depth && f.data->bits_per_pixel == 32) fourBytes = true;
  }
  bool truecolor = false;
  for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem > 0; xcb_depth_next(&d)) {
    for (auto v = xcb_depth_visuals_iterator(d.data); v.rem > 0; xcb_visualtype_next(&v)) {
      if (v.data->visual_id == screen->root_visual) {
        truecolor = v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                    v.data->red_mask == 0xFF0000u && v.data->green_mask == 0xFF00u &&
                    v.data->blue_mask == 0xFFu;
      }
    }
  }
  const std::uint16_t one = 1;
  const bool littleEndian = *reinterpret_cast<const std::uint8_t*>(&one) == 1;
  return truecolor && fourBytes && screen->root_depth >= 24 &&
         (setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) == littleEndian;
}

}  // namespace

std::unique_ptr<Connection> Connection::Open(std::string& reason, bool& answers) {
  answers = false;
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') {
    reason = "no hay pantalla X (DISPLAY no está definida)";
    return nullptr;
  }
  int screenNumber = 0;
  // A display that accepts the connection and then says nothing (a server
  // stopped or hung) would keep the start waiting for ever.
  std::mutex mutex;
  std::condition_variable answered;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> lock(mutex);
    if (!answered.wait_for(lock, std::chrono::seconds(10), [&] { return done; })) {
      std::fprintf(stderr, "tezsaver: no se puede abrir la pantalla (\"%s\"): no responde\n", name);
      std::fflush(stderr);
      std::_Exit(toolkit::kExitNoDisplay);
    }
  });
  xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
  if (!xcb_connection_has_error(c)) {
    // The setup came; one round trip more shows the server answers requests.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  }
  {
    const std::lock_guard<std::mutex> lock(mutex);
    done = true;
  }
  answered.notify_one();
  watchdog.join();
  if (xcb_connection_has_error(c)) {
    xcb_disconnect(c);
    reason = std::string("no se puede abrir la pantalla X \"") + name + "\"";
    return nullptr;
  }
  std::unique_ptr<Connection> x(new Connection);
  x->connection_ = c;
  const xcb_setup_t* setup = xcb_get_setup(c);
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
  for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
  if (screens.rem > 0) x->screen_ = screens.data;
  if (x->screen_ == nullptr || !TrueColour(setup, x->screen_)) {
    reason = std::string("la pantalla X \"") + name + "\" no es de color verdadero de 24 bits";
    answers = true;
    return nullptr;
  }
  // Every request's reply at once: the extensions.
  xcb_prefetch_extension_data(c, &xcb_shm_id);
  xcb_prefetch_extension_data(c, &xcb_input_id);
  xcb_prefetch_extension_data(c, &xcb_randr_id);
  xcb_prefetch_extension_data(c, &xcb_present_id);
  xcb_prefetch_extension_data(c, &xcb_dpms_id);
  const auto* shm = xcb_get_extension_data(c, &xcb_shm_id);
  if (shm != nullptr && shm->present) {
    Reply<xcb_shm_query_version_reply_t> version(
        xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr), &std::free);
    // A server on another machine cannot read our memory: the attach fails
    // then, and the pixels go through the connection.
    x->shm_ = version != nullptr;
  }
  const auto* input = xcb_get_extension_data(c, &xcb_input_id);
  if (input != nullptr && input->present) {
    Reply<xcb_input_xi_query_version_reply_t> version(
        xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr),
        &std::free);
    // Before 2.2 raw events stop while another client holds a grab.
    if (version && (version->major_version > 2 ||
                    (version->major_version == 2 && version->minor_version >= 2))) {
      x->xinputOpcode_ = input->major_opcode;
    }
  }
  const auto* present = xcb_get_extension_data(c, &xcb_present_id);
  if (present != nullptr && present->present) {
    Reply<xcb_present_query_version_reply_t> version(
        xcb_present_query_version_reply(c, xcb_present_query_version(c, 1, 0), nullptr),
        &std::free);
    if (version) x->presentOpcode_ = present->major_opcode;
  }
  const auto* dpms = xcb_get_extension_data(c, &xcb_dpms_id);
  if (dpms != nullptr && dpms->present) {
    Reply<xcb_dpms_capable_reply_t> capable(xcb_dpms_capable_reply(c, xcb_dpms_capable(c), nullptr),
                                            &std::free);
    x->dpms_ = capable && capable->capable;
  }
  const auto* randr = xcb_get_extension_data(c, &xcb_randr_id);
  if (randr != nullptr && randr->present) {
    Reply<xcb_randr_query_version_reply_t> version(
        xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr), &std::free);
    if (version && (version->major_version > 1 ||
                    (version->major_version == 1 && version->minor_version >= 5))) {
      x->randrEvent_ = randr->first_event;
    }
  }
  return x;
}

bool Connection::DpmsLit() {
  if (!dpms_) return true;
  Reply<xcb_dpms_info_reply_t> info(
      xcb_dpms_info_reply(connection_, xcb_dpms_info(connection_), nullptr), &std::free);
  // DPMS turned off leaves the monitors on whatever the level says.
  return !info || !info->state || info->power_level == XCB_DPMS_DPMS_MODE_ON;
}

Connection::~Connection() {
  xcb_flush(connection_);
  xcb_disconnect(connection_);
}

void Connection::ScreenResized(int width, int height) {
  screen_->width_in_pixels = static_cast<std::uint16_t>(width);
  screen_->height_in_pixels = static_cast<std::uint16_t>(height);
}

xcb_atom_t Connection::Atom(const char* name) {
  xcb_connection_t* c = connection_;
  Reply<xcb_intern_atom_reply_t> reply(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)),
                                               name),
                            nullptr),
      &std::free);
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

void Connection::SelectRootEvents() {
  xcb_connection_t* c = connection_;
  const xcb_window_t root = Root();
  // Windows mapped and raised over ours; the screen's size.
  const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
  if (randrEvent_ >= 0) {
    xcb_randr_select_input(c, root,
                           XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                               XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE |
                               XCB_RANDR_NOTIFY_MASK_RESOURCE_CHANGE);
  }
  if (xinputOpcode_ >= 0) {
    // Raw events come from the devices themselves, whatever another client
    // grabs; a pointer that the server moves (a screen shrinking) makes none.
    struct {
      xcb_input_event_mask_t head;
      std::uint32_t bits;
    } select{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
             XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS |
                 XCB_INPUT_XI_EVENT_MASK_RAW_MOTION};
    xcb_input_xi_select_events(c, root, 1, &select.head);
  }
  const xcb_pixmap_t empty = xcb_generate_id(c);
  xcb_create_pixmap(c, 1, empty, root, 1, 1);
  blankCursor_ = xcb_generate_id(c);
  xcb_create_cursor(c, blankCursor_, empty, empty, 0, 0, 0, 0, 0, 0, 0, 0);
  xcb_free_pixmap(c, empty);
  gc_ = xcb_generate_id(c);
  const std::uint32_t noExposures = 0;
  xcb_create_gc(c, gc_, root, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
  windowGc_ = xcb_generate_id(c);
  xcb_create_gc(c, windowGc_, root, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
  atoms_.wmProtocols = Atom("WM_PROTOCOLS");
  atoms_.wmDeleteWindow = Atom("WM_DELETE_WINDOW");
  atoms_.netWmName = Atom("_NET_WM_NAME");
  atoms_.netWmPid = Atom("_NET_WM_PID");
  atoms_.utf8String = Atom("UTF8_STRING");
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) == 0) machine_ = host;
}

void Connection::NameWindow(xcb_window_t window, std::u16string_view name) {
  xcb_connection_t* c = connection_;
  // WM_NAME is Latin-1, which the code page of the program's text is but
  // for a few characters; _NET_WM_NAME is the name itself.
  const std::string latin = toolkit::ToAnsi(name);
  const std::string utf8 = toolkit::ToUtf8(name);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                      static_cast<std::uint32_t>(latin.size()), latin.data());
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atoms_.netWmName, atoms_.utf8String, 8,
                      static_cast<std::uint32_t>(utf8.size()), utf8.data());
  static const char kClass[] = "tezsaver\0Tezsaver";
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                      sizeof kClass, kClass);
  const std::uint32_t pid = static_cast<std::uint32_t>(getpid());
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atoms_.netWmPid, XCB_ATOM_CARDINAL, 32, 1,
                      &pid);
  if (!machine_.empty()) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLIENT_MACHINE,
                        XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(machine_.size()),
                        machine_.data());
  }
}

void Connection::SetPixmapForeground(toolkit::Color color) {
  const std::uint32_t pixel = toolkit::PixelOf(color) & 0xFFFFFFu;
  if (pixel == gcForeground_) return;
  gcForeground_ = pixel;
  xcb_change_gc(connection_, gc_, XCB_GC_FOREGROUND, &pixel);
}

std::optional<std::pair<int, int>> Connection::Pointer() {
  Reply<xcb_query_pointer_reply_t> reply(
      xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, Root()), nullptr),
      &std::free);
  if (!reply) return std::nullopt;
  return std::make_pair(static_cast<int>(reply->root_x), static_cast<int>(reply->root_y));
}

bool Connection::WindowExists(std::uint64_t window) {
  if (window == 0 || window > 0xFFFFFFFFu) return false;
  xcb_connection_t* c = connection_;
  Reply<xcb_get_geometry_reply_t> geometry(
      xcb_get_geometry_reply(c, xcb_get_geometry(c, static_cast<xcb_window_t>(window)), nullptr),
      &std::free);
  return geometry != nullptr;
}

void Connection::Lost() {
  const char* display = std::getenv("DISPLAY");
  std::fprintf(stderr, "tezsaver: se perdió la conexión con la pantalla \"%s\"\n",
               display != nullptr ? display : "");
  std::fflush(stderr);
  std::_Exit(toolkit::kExitOk);
}

}  // namespace x11
