// The X11 backend on an X server of its own (x11_backend_on_x.sh): the
// contract every desktop backend keeps, and what only a backend of X does
// among other clients' windows.
#include <unistd.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "backend_test.h"
#include "toolkit/x11/x11_backend.h"
#include "toolkit/x11/x11_form.h"
#include "toolkit/x11/x11_platform.h"
// Last: its macros (None, Bool, True) would reach the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

namespace {

toolkit::Platform* platform = nullptr;

// Another client of the same server, as a daemon or a desktop is.
struct OtherClient {
  OtherClient() : connection(xcb_connect(nullptr, nullptr)) {
    screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  }
  ~OtherClient() { xcb_disconnect(connection); }
  xcb_window_t Window(int width, int height) {
    const xcb_window_t window = xcb_generate_id(connection);
    const std::uint32_t values[] = {screen->black_pixel, 1};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 10, 10,
                      static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(connection, window);
    Sync();
    return window;
  }
  void Sync() { std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr)); }
  // True while another client holds the keyboard.
  bool KeyboardHeld() {
    std::unique_ptr<xcb_grab_keyboard_reply_t, decltype(&std::free)> reply(
        xcb_grab_keyboard_reply(connection,
                                xcb_grab_keyboard(connection, 0, screen->root, XCB_CURRENT_TIME,
                                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                nullptr),
        &std::free);
    const bool held = reply && reply->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
    xcb_ungrab_keyboard(connection, XCB_CURRENT_TIME);
    Sync();
    return held;
  }
  xcb_atom_t Atom(const char* name) {
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(
            connection,
            xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr),
        &std::free);
    return atom ? atom->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  }
  // A property of the window, as its bytes; empty when it has none of the
  // type.
  std::string Property(xcb_window_t window, const char* name, xcb_atom_t type) {
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, Atom(name), type, 0, 1024),
            nullptr),
        &std::free);
    if (!reply || reply->type != type) return {};
    const char* bytes = static_cast<const char*>(xcb_get_property_value(reply.get()));
    return std::string(bytes, bytes + xcb_get_property_value_length(reply.get()));
  }
  xcb_connection_t* connection;
  xcb_screen_t* screen;
};

class X11Backend : public testing::Test {
 protected:
  void SetUp() override { toolkit::ResetProgramEnded(); }
  void TearDown() override { toolkit::ResetProgramEnded(); }
  template <typename Done>
  static bool EventsUntil(Done done) {
    const double deadline = Harness().SecondsNow() + 5;
    while (!done() && Harness().SecondsNow() < deadline) {
      platform->ProcessPendingEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
  }
  OtherClient other;
};

// The saver's window says whose it is, as window managers, xdotool search
// --pid and xkill read it: this process, this machine, the product's name.
TEST_F(X11Backend, WindowSaysWhoseItIs) {
  Recorder events;
  toolkit::FormStyle style;
  style.takeAllInput = false;
  auto form = platform->CreateForm(events, style);
  form->Show();
  const xcb_window_t window = dynamic_cast<x11::X11Form&>(*form).Window();
  xcb_connection_t* ours = dynamic_cast<x11::X11Platform&>(*platform).Link().Xcb();
  std::free(xcb_get_input_focus_reply(ours, xcb_get_input_focus(ours), nullptr));
  const std::string pid = other.Property(window, "_NET_WM_PID", XCB_ATOM_CARDINAL);
  ASSERT_EQ(pid.size(), 4u);
  std::uint32_t number = 0;
  std::memcpy(&number, pid.data(), 4);
  EXPECT_EQ(number, static_cast<std::uint32_t>(getpid()));
  char host[256] = {};
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  EXPECT_EQ(other.Property(window, "WM_CLIENT_MACHINE", XCB_ATOM_STRING), host);
  EXPECT_EQ(other.Property(window, "_NET_WM_NAME", other.Atom("UTF8_STRING")),
            "Protector de pantalla da TEZ");
  EXPECT_EQ(other.Property(window, "WM_CLASS", XCB_ATOM_STRING),
            std::string("tezsaver\0Tezsaver", sizeof "tezsaver\0Tezsaver"));
  form->Unload();
}

// A daemon's window: the form takes its size, follows it, and unloads when
// another client destroys it.
TEST_F(X11Backend, HostedFormFollowsItsWindowAndItsEnd) {
  const xcb_window_t host = other.Window(300, 200);
  ASSERT_TRUE(platform->HostWindowExists(host));
  Recorder events;
  toolkit::FormStyle style;
  style.takeAllInput = false;
  style.host = host;
  auto form = platform->CreateForm(events, style);
  form->Show();
  EXPECT_EQ(form->ScaleWidth(), 300);
  EXPECT_EQ(form->ScaleHeight(), 200);
  const std::uint32_t size[] = {250, 120};
  xcb_configure_window(other.connection, host, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                       size);
  other.Sync();
  EXPECT_TRUE(EventsUntil([&] { return form->ScaleWidth() == 250; }));
  EXPECT_EQ(form->ScaleHeight(), 120);
  EXPECT_FALSE(other.KeyboardHeld()) << "a hosted form takes no input";
  xcb_destroy_window(other.connection, host);
  other.Sync();
  EXPECT_TRUE(EventsUntil([&] { return toolkit::ProgramHasEnded(); }));
  ASSERT_FALSE(events.events.empty());
  EXPECT_EQ(events.events.back(), "unload");
  EXPECT_FALSE(platform->HostWindowExists(host));
}

// A daemon's window that is the root window would give a screen no input
// ends: the form is the saver's own over the screen then, input taken, and
// the pointer's place is told at once.
TEST_F(X11Backend, RootAsHostIsAFormOfItsOwnWithInput) {
  Recorder events;
  toolkit::FormStyle style;
  style.takeAllInput = false;
  style.host = other.screen->root;
  auto form = platform->CreateForm(events, style);
  form->Move(0, 0, platform->ScreenWidthTwips(), platform->ScreenHeightTwips());
  form->Show();
  EXPECT_EQ(form->ScaleWidth(), other.screen->width_in_pixels);
  EXPECT_TRUE(EventsUntil([&] { return other.KeyboardHeld(); }));
  ASSERT_GE(events.events.size(), 2u);
  EXPECT_EQ(events.events[0].rfind("move ", 0), 0u) << events.events[0];
  EXPECT_EQ(events.events.back(), "activate");
  form->Unload();
  // The server serves each connection in turn: the ungrab comes soon.
  EXPECT_TRUE(EventsUntil([&] { return !other.KeyboardHeld(); }));
}

// A timer that ticks far more often than the display refreshes, as the
// marquee's does: the window receives at most one picture a refresh, each
// holding whole ticks (a tick draws two dots, a yield between them), and the
// last tick's picture reaches it. Recorded from the server's damage record;
// a busy machine can only make the pictures fewer. A tick still drawing
// after a whole refresh shows what it has (a stalled tick must not freeze
// the screen): where the machine stalled one that long, only what reached
// the screen in the end, and the bound on the pictures, are held to.
TEST_F(X11Backend, FastTicksGiveOnePictureARefreshOfWholeTicks) {
  Recorder events;
  toolkit::FormStyle style;
  style.takeAllInput = false;
  auto form = platform->CreateForm(events, style);
  form->Move(0, 0, 640 * 15, 480 * 15);
  form->Show();
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  int damageEvent = 0, damageError = 0;
  ASSERT_TRUE(XDamageQueryExtension(display, &damageEvent, &damageError));
  auto& shown = dynamic_cast<x11::X11Form&>(*form);
  // The window is drawn whole once, and the server has done so, before the
  // record begins.
  EXPECT_TRUE(EventsUntil([&] { return !shown.HasDamage(); }));
  xcb_connection_t* ours = dynamic_cast<x11::X11Platform&>(*platform).Link().Xcb();
  std::free(xcb_get_input_focus_reply(ours, xcb_get_input_focus(ours), nullptr));
  XDamageCreate(display, shown.Window(), XDamageReportRawRectangles);
  XSync(display, False);

  toolkit::Surface dot;
  dot.Reset(1, 1, toolkit::kWhite);
  constexpr int kTicks = 120;
  int ticks = 0;
  const double start = Harness().SecondsNow();
  // From the end of the tick before (when this one may have begun) to the
  // end of this one's first yield, the longest it can have been drawing then.
  double lastEnd = start;
  bool stalledTick = false;
  auto timer = platform->CreateTimer([&] {
    toolkit::BitBlt(form->Handle(), ticks, 0, 1, 1, &dot, 0, 0, toolkit::RasterOp::kSrcCopy);
    toolkit::YieldEvents();
    // (With a margin: the backend measures the refresh itself.)
    if (Harness().SecondsNow() - lastEnd >= 0.8 * Harness().RefreshInterval()) stalledTick = true;
    toolkit::BitBlt(form->Handle(), ticks, 1, 1, 1, &dot, 0, 0, toolkit::RasterOp::kSrcCopy);
    toolkit::YieldEvents();
    if (++ticks == kTicks) platform->QuitEventLoop(0);
    lastEnd = Harness().SecondsNow();
  });
  timer->SetInterval(1);
  timer->SetEnabled(true);
  platform->RunEventLoop();
  timer->SetEnabled(false);
  const double seconds = Harness().SecondsNow() - start;
  ASSERT_EQ(ticks, kTicks);
  // The last tick's dots come with the next refresh.
  EXPECT_TRUE(EventsUntil([&] {
    toolkit::YieldEvents();
    return Harness().Shown(*form, kTicks - 1, 1) == 0xFFFFFFFFu;
  }));

  XSync(display, False);
  std::vector<XRectangle> pictures;
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type != damageEvent + XDamageNotify) continue;
    pictures.push_back(reinterpret_cast<const XDamageNotifyEvent*>(&event)->area);
  }
  XCloseDisplay(display);
  // A new damage object first reports the window whole, as it was.
  if (!pictures.empty() && pictures.front().width == 640 && pictures.front().height == 480) {
    pictures.erase(pictures.begin());
  }
  ASSERT_FALSE(pictures.empty());
  // Pictures sent while the ticks ran, and the one after them; a picture
  // of a stalled tick's half may come in two rectangles.
  const double refreshes = seconds / Harness().RefreshInterval();
  EXPECT_LE(static_cast<double>(pictures.size()), (refreshes + 2) * (stalledTick ? 2 : 1))
      << pictures.size() << " pictures in " << seconds << " s";
  if (stalledTick) {
    int right = 0;
    for (const XRectangle& r : pictures) right = std::max(right, r.x + r.width);
    EXPECT_EQ(right, kTicks);
    return;
  }
  int right = 0;
  for (const XRectangle& r : pictures) {
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.height, 2) << "a picture of half a tick, at x " << r.x;
    EXPECT_EQ(r.x, right) << "each picture takes up where the one before ended";
    right = r.x + r.width;
  }
  EXPECT_EQ(right, kTicks);
  EXPECT_GT(pictures.size(), 1u) << "the pictures come while the ticks run";
}

}  // namespace

namespace {

// The harness of the shared cases: what the server holds of the form's
// window, read by another client, and input as a user gives it, through the
// server's test extension (xdotool), so that it comes from a device.
class X11Harness : public BackendHarness {
 public:
  toolkit::Platform& Platform() override { return *platform; }
  double SecondsNow() override {
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  std::optional<std::uint32_t> Shown(toolkit::Form& form, int x, int y) override {
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> image(
        xcb_get_image_reply(other_.connection,
                            xcb_get_image(other_.connection, XCB_IMAGE_FORMAT_Z_PIXMAP,
                                          WindowOf(form), static_cast<std::int16_t>(x),
                                          static_cast<std::int16_t>(y), 1, 1, ~0u),
                            nullptr),
        &std::free);
    if (!image || xcb_get_image_data_length(image.get()) < 4) return std::nullopt;
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, xcb_get_image_data(image.get()), 4);
    return pixel | 0xFF000000u;
  }
  // The last pixel as a relative movement, which a pointing device makes
  // (the server itself moves the pointer to an absolute place).
  void MovePointer(toolkit::Form&, int x, int y) override {
    Run("xdotool mousemove " + std::to_string(x - 1) + " " + std::to_string(y) +
        " mousemove_relative 1 0");
  }
  void PressRightButton(toolkit::Form&, int x, int y) override {
    Run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 3");
  }
  void PressKeyA(toolkit::Form&) override { Run("xdotool key a"); }
  void CloseWindow(toolkit::Form& form) override {
    xcb_destroy_window(other_.connection, WindowOf(form));
    other_.Sync();
  }
  int KeyCodeOfA() const override { return 0; }
  bool FormsTakeAllInput() const override { return true; }
  std::vector<std::uint32_t> BitmapFile(toolkit::Picture) override { return {}; }
  double RefreshInterval() override { return 1.0 / 60; }

 private:
  static xcb_window_t WindowOf(toolkit::Form& form) {
    return dynamic_cast<x11::X11Form&>(form).Window();
  }
  static void Run(const std::string& command) {
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
  }
  OtherClient other_;
};

}  // namespace

BackendHarness& Harness() {
  static X11Harness harness;
  return harness;
}

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  std::string reason;
  auto backend = CreateX11Platform(argc, argv, &reason);
  if (!backend) {
    std::fprintf(stderr, "no X11 backend: %s\n", reason.c_str());
    return 1;
  }
  platform = backend.get();
  toolkit::SetPlatform(platform);
  const int status = RUN_ALL_TESTS();
  toolkit::SetPlatform(nullptr);
  backend.reset();
  return status;
}
