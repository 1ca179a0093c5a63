/*
 * Writes the Motif hints property on a window, asking the window manager for a title, a border and
 * moving only. It gives up quietly when the platform is not xcb, when there is no connection, or
 * when the atom cannot be had.
 */
#include "dialogs/qt/fixed_frame.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// The Motif window manager hints, as X window managers read them.
constexpr std::uint32_t kHintsFunctions = 1u << 0;
constexpr std::uint32_t kHintsDecorations = 1u << 1;
constexpr std::uint32_t kFunctionMove = 1u << 2;
constexpr std::uint32_t kDecorationBorder = 1u << 1;
constexpr std::uint32_t kDecorationTitle = 1u << 3;

// Waits for the server's answer. The atom is created if it does not exist yet, and XCB_ATOM_NONE
// means the request failed.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  const auto cookie = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  if (reply == nullptr) return XCB_ATOM_NONE;
  const xcb_atom_t atom = reply->atom;
  // xcb allocates the reply with malloc and leaves it to the caller to free.
  std::free(reply);
  return atom;
}

}  // namespace

void AskForFixedFrame(QWidget& window) {
  // The offscreen platform may answer for X too, without a connection.
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
  if (connection == nullptr) return;
  const xcb_atom_t hints = Atom(connection, "_MOTIF_WM_HINTS");
  if (hints == XCB_ATOM_NONE) return;
  // flags, functions, decorations, input mode, status.
  const std::uint32_t values[5] = {kHintsFunctions | kHintsDecorations, kFunctionMove,
                                   kDecorationBorder | kDecorationTitle, 0, 0};
  // The property's type is the same atom as its name. The five 32-bit values come to 3, 4, 10, 0
  // and 0.
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window.winId()),
                      hints, hints, 32, 5, values);
  // Sends the buffered request now rather than whenever the buffer is next written out.
  xcb_flush(connection);
}
