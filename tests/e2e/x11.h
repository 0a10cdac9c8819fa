#pragma once

// The X display as the window manager keeps it, read through Qt's own
// connection: window properties, the managed windows, and a round trip
// through the window manager to know it has done what it was asked.

#include "x11sync.h"

#include <QGuiApplication>
#include <QList>
#include <QTest>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace e2e::x11
{

inline xcb_connection_t *connection()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

inline xcb_window_t rootWindow()
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root;
}

inline xcb_atom_t atom(const char *name)
{
    auto *reply = xcb_intern_atom_reply(
        connection(), xcb_intern_atom(connection(), 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return a;
}

inline std::vector<uint32_t> windowProperty(xcb_window_t window, const char *name, xcb_atom_t type)
{
    std::vector<uint32_t> values;
    auto *reply = xcb_get_property_reply(
        connection(), xcb_get_property(connection(), 0, window, atom(name), type, 0, 4096),
        nullptr);
    if (reply && reply->format == 32) {
        const auto *data = static_cast<const uint32_t *>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    free(reply);
    return values;
}

// The managed windows, bottom to top as the server stacks their frames. The
// window manager's own list can lag behind: xfwm4 writes
// _NET_CLIENT_LIST_STACKING at its first restack only.
inline QList<xcb_window_t> stacking()
{
    xcb_connection_t *c = connection();
    auto query = [c](xcb_window_t w, xcb_window_t *parent) {
        std::vector<xcb_window_t> children;
        if (auto *tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr)) {
            const xcb_window_t *first = xcb_query_tree_children(tree);
            children.assign(first, first + xcb_query_tree_children_length(tree));
            if (parent)
                *parent = tree->parent;
            free(tree);
        }
        return children;
    };
    const xcb_window_t root = rootWindow();
    const std::vector<xcb_window_t> frames = query(root, nullptr);
    std::vector<std::pair<qsizetype, xcb_window_t>> placed;
    for (uint32_t w : windowProperty(root, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW)) {
        xcb_window_t top = w, parent = XCB_NONE;
        for (int depth = 0; depth < 16; ++depth) {
            query(top, &parent);
            if (parent == root || parent == XCB_NONE)
                break;
            top = parent;
        }
        placed.emplace_back(std::find(frames.begin(), frames.end(), top) - frames.begin(), w);
    }
    std::stable_sort(placed.begin(), placed.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<xcb_window_t> out;
    for (const auto &entry : placed)
        out << entry.second;
    return out;
}

// The window manager's active window, 0 for none.
inline xcb_window_t activeWindow()
{
    const auto active = windowProperty(rootWindow(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
    return active.empty() ? 0 : active.front();
}

// Returns once the window manager has handled every request sent before, and
// Qt the events that came of them; false after five seconds without an answer.
using velmo::test::x11::syncWithWindowManager;

// This program's windows that exist on the X server now.
inline QList<xcb_window_t> ownWindows()
{
    QList<xcb_window_t> out;
    for (QWindow *w : QGuiApplication::allWindows())
        if (w->handle())
            out << xcb_window_t(w->winId());
    return out;
}

// Whether the window manager manages none of these windows. (Its active window
// is no sign: openbox leaves a destroyed one there when nothing else is left.)
inline bool letGo(const QList<xcb_window_t> &windows)
{
    const QList<xcb_window_t> managed = stacking();
    for (xcb_window_t w : windows)
        if (managed.contains(w))
            return false;
    return true;
}

} // namespace e2e::x11
