#pragma once
// A real window manager (openbox) on the test's X server, and what it does
// with the windows, read from the X server as the user's screen shows them:
// which window a dialog is kept in front of, and which one lies on top at a
// point. Works on this process's windows and on those of a program it
// started. Link the test with xcb.
#include "support/StateWait.h"

#include <QGuiApplication>
#include <QPoint>
#include <QProcess>
#include <QStandardPaths>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace x11 {

template <class Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

inline xcb_connection_t* Connection() {
    auto* native = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return native ? native->connection() : nullptr;
}

inline xcb_window_t Root() { return xcb_setup_roots_iterator(xcb_get_setup(Connection())).data->root; }

inline xcb_window_t Of(const QWidget& window) { return static_cast<xcb_window_t>(window.winId()); }

inline xcb_atom_t Atom(const char* name) {
    xcb_connection_t* c = Connection();
    Owned<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The 32-bit values of the window's property; none when it has none.
inline std::vector<uint32_t> Values(xcb_window_t window, const char* property) {
    xcb_connection_t* c = Connection();
    Owned<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, Atom(property), XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
                               nullptr),
        &std::free);
    if (!reply || reply->format != 32) return {};
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

inline uint32_t Value(xcb_window_t window, const char* property) {
    const std::vector<uint32_t> values = Values(window, property);
    return values.empty() ? 0 : values.front();
}

// The window the manager keeps `window` in front of (WM_TRANSIENT_FOR); 0 for none.
inline xcb_window_t TransientFor(xcb_window_t window) { return Value(window, "WM_TRANSIENT_FOR"); }

// The windows the manager looks after, bottom first.
inline std::vector<uint32_t> ManagedWindows() { return Values(Root(), "_NET_CLIENT_LIST_STACKING"); }

// Whether the window's property lists the atom named.
inline bool Lists(xcb_window_t window, const char* property, const char* atom) {
    const std::vector<uint32_t> values = Values(window, property);
    return std::find(values.begin(), values.end(), Atom(atom)) != values.end();
}

// Whether the window is of the kind named ("_NET_WM_WINDOW_TYPE_DIALOG").
inline bool IsOfType(xcb_window_t window, const char* type) { return Lists(window, "_NET_WM_WINDOW_TYPE", type); }

// Whether the manager shows the window in the state named ("_NET_WM_STATE_MAXIMIZED_VERT").
inline bool HasState(xcb_window_t window, const char* state) { return Lists(window, "_NET_WM_STATE", state); }

// The root's child that holds `window` (the manager's frame around it).
inline xcb_window_t TopLevelOf(xcb_window_t window) {
    xcb_connection_t* c = Connection();
    for (;;) {
        Owned<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr), &std::free);
        if (!tree || tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE) return window;
        window = tree->parent;
    }
}

// The window's centre on the screen.
inline QPoint CentreOf(xcb_window_t window) {
    xcb_connection_t* c = Connection();
    Owned<xcb_get_geometry_reply_t> size(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr), &std::free);
    if (!size) return {};
    Owned<xcb_translate_coordinates_reply_t> at(
        xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, window, Root(), static_cast<int16_t>(size->width / 2),
                                         static_cast<int16_t>(size->height / 2)),
            nullptr),
        &std::free);
    return at ? QPoint(at->dst_x, at->dst_y) : QPoint();
}

// Whether `window` is the one on top at the global point: the topmost mapped
// window of the screen there holds it.
inline bool OnTopAt(xcb_window_t window, const QPoint& global) {
    xcb_connection_t* c = Connection();
    Owned<xcb_translate_coordinates_reply_t> at(
        xcb_translate_coordinates_reply(c,
                                        xcb_translate_coordinates(c, Root(), Root(), static_cast<int16_t>(global.x()),
                                                                  static_cast<int16_t>(global.y())),
                                        nullptr),
        &std::free);
    return at && at->child != XCB_WINDOW_NONE && at->child == TopLevelOf(window);
}

// Whether the window is on top at its own centre: the user sees it there.
inline bool OnTop(xcb_window_t window) { return OnTopAt(window, CentreOf(window)); }

}  // namespace x11

// openbox on the test's X server for the object's life. Started() is false,
// with the reason in Failure(), when it is not installed or did not take the
// screen over.
class WindowManager {
public:
    WindowManager() {
        const QString program = QStandardPaths::findExecutable("openbox");
        if (program.isEmpty()) {
            failure_ = "openbox is not installed (scripts/setup.sh installs it)";
            return;
        }
        process_.start(program, {"--sm-disable"});
        // It has taken the screen over once it names itself on the root window.
        if (!process_.waitForStarted() || !WaitUntil([&] {
                return x11::Value(x11::Root(), "_NET_SUPPORTING_WM_CHECK") != 0 ||
                       process_.state() != QProcess::Running;
            }) || process_.state() != QProcess::Running)
            failure_ = "openbox did not start: " + process_.readAllStandardError().toStdString();
    }
    ~WindowManager() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(kStateWaitMs)) process_.kill();
        process_.waitForFinished();
    }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    bool Started() const { return failure_.empty(); }
    const std::string& Failure() const { return failure_; }

private:
    QProcess process_;
    std::string failure_;
};
