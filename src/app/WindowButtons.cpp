/*
 * On X11, sets the window's _MOTIF_WM_HINTS property so that the window manager offers only moving
 * and draws only the border and the title, without the window buttons. Without an X11 connection,
 * or when the atom cannot be had, RemoveAll does nothing.
 */
#include "app/WindowButtons.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// The Motif window manager hints, as the managers read them.
constexpr std::uint32_t kHintsFunctions = 1u << 0;
constexpr std::uint32_t kHintsDecorations = 1u << 1;
constexpr std::uint32_t kFunctionMove = 1u << 2;
constexpr std::uint32_t kDecorationBorder = 1u << 1;
constexpr std::uint32_t kDecorationTitle = 1u << 3;

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    // only_if_exists is 0, so the atom is created if the server lacks it.
    const auto cookie = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    // A failed request gives XCB_ATOM_NONE, and freeing a null reply is harmless.
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

}  // namespace

void WindowButtons::RemoveAll(QWidget& window) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return;
    xcb_connection_t* connection = x11->connection();
    const xcb_atom_t hints = Atom(connection, "_MOTIF_WM_HINTS");
    if (hints == XCB_ATOM_NONE) return;
    // The five 32-bit fields are flags, functions, decorations, input mode and status; the last
    // two are left at 0.
    const std::uint32_t value[5] = {kHintsFunctions | kHintsDecorations, kFunctionMove,
                                    kDecorationBorder | kDecorationTitle, 0, 0};
    // REPLACE overwrites any earlier hints, and the property's type is the hints atom itself.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window.winId()), hints, hints,
                        32, 5, value);
    // Sends the request now instead of leaving it in the connection's buffer.
    xcb_flush(connection);
}
