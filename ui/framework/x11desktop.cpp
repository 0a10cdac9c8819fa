// What only the X11 window manager can tell or be asked: the task bar and the stacking order.

#include "x11desktop.h"

#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace velmo::ui
{
namespace
{

// An xcb reply, which the caller frees with free().
struct FreeReply {
    void operator()(void *reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    const auto cookie = xcb_intern_atom(c, 0, uint16_t(std::char_traits<char>::length(name)), name);
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Null when there is no application object or Qt runs on another platform than X11; places() then
// answers nullopt.
xcb_connection_t *connection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The window's frame: its ancestor that is a child of the root.
xcb_window_t topLevelOf(xcb_connection_t *c, xcb_window_t window)
{
    // With a client window inside one frame, the first pass climbs to the frame and the second
    // finds the root as its parent and stops. The limit bounds the round trips to the server; a
    // failed query keeps the window reached so far.
    for (int depth = 0; depth < 16; ++depth) {
        const Reply<xcb_query_tree_reply_t> reply(
            xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
        if (!reply)
            break;
        const xcb_window_t parent = reply->parent, root = reply->root;
        if (parent == root || parent == XCB_NONE)
            break;
        window = parent;
    }
    return window;
}

// Where each window's frame stands from the bottom of the X stacking order;
// -1 for a window that is not mapped.
std::optional<std::vector<long>> places(const QList<const QWidget *> &windows)
{
    xcb_connection_t *c = connection();
    if (!c)
        return std::nullopt;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    if (!tree)
        return std::nullopt;
    // The server lists the root's children from bottom to top, so a larger index is higher on the
    // screen. The pointer leads into the reply, which must outlive the copy.
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    const std::vector<xcb_window_t> order(children,
                                          children + xcb_query_tree_children_length(tree.get()));
    std::vector<long> out;
    for (const QWidget *w : windows) {
        const xcb_window_t top = topLevelOf(c, xcb_window_t(w->winId()));
        const Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, top), nullptr));
        // The frame's state is asked, since it is the frame that has a place among the root's
        // children.
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        out.push_back(viewable ? long(std::find(order.begin(), order.end(), top) - order.begin())
                               : -1);
    }
    // One entry per window, in the order given: isAbove() relies on finding its own window first.
    return out;
}

// Places 2, -1, 5 are in order, as the unmapped window is passed over; 5, 2 are not. Nullopt means
// the order could not be read.
std::optional<bool> stackedInOrder(const QList<QWidget *> &bottomToTop)
{
    QList<const QWidget *> all(bottomToTop.begin(), bottomToTop.end());
    const auto where = places(all);
    if (!where)
        return std::nullopt;
    long last = -1;
    for (long place : *where) {
        if (place < 0)
            continue; // not on the screen yet: it is placed when it comes
        if (place < last)
            return false;
        last = place;
    }
    return true;
}

} // namespace

// With this window at place 7, others at 3 and 5 give true, while 3 and 9 give false. One unmapped
// window, this or another, also gives false; nullopt is kept for an order that could not be read.
std::optional<bool> X11Desktop::isAbove(const QWidget &window, const QList<QWidget *> &others) const
{
    QList<const QWidget *> all{&window};
    for (const QWidget *other : others)
        if (other != &window)
            all << other;
    const auto where = places(all);
    if (!where)
        return std::nullopt;
    const long mine = where->front();
    if (mine < 0)
        return false;
    for (size_t i = 1; i < where->size(); ++i)
        if ((*where)[i] < 0 || (*where)[i] > mine)
            return false;
    return true;
}

void X11Desktop::restack(const QList<QWidget *> &bottomToTop)
{
    // An unreadable order counts as correct, so windows are raised only when they are known to be
    // out of order.
    if (stackedInOrder(bottomToTop).value_or(true))
        return;
    // Going from the bottom up, each raised window lands over those before it, which leaves the
    // last one on top.
    for (QWidget *w : bottomToTop)
        if (w->isVisible())
            raise(*w);
}

void X11Desktop::keepOutOfTaskbar(QWidget &window)
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11)
        return;
    xcb_connection_t *c = x11->connection();
    if (!c)
        return;
    // winId() creates the native window if there is none yet, so the state can be set before the
    // first show.
    const auto id = xcb_window_t(window.winId());
    const xcb_atom_t state = atom(c, "_NET_WM_STATE");
    const xcb_atom_t skip = atom(c, "_NET_WM_STATE_SKIP_TASKBAR");
    if (state == XCB_ATOM_NONE || skip == XCB_ATOM_NONE)
        return;

    // Keep whatever else is already asked for; the toolkit merges its own hints too.
    std::vector<xcb_atom_t> atoms;
    // The 1024 counts 32-bit units, so up to 1024 atoms are read.
    const auto cookie = xcb_get_property(c, 0, id, state, XCB_ATOM_ATOM, 0, 1024);
    // A window without the property answers with type none and format 0; the list then stays empty
    // and gets the new atom alone.
    if (const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr));
        reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto *data = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
        atoms.assign(data, data + xcb_get_property_value_length(reply.get()) / 4);
    }
    for (xcb_atom_t a : atoms)
        if (a == skip)
            return;
    atoms.push_back(skip);
    // Replacing overwrites the whole list, which is why the atoms read above are written back with
    // the new one.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                        uint32_t(atoms.size()), atoms.data());
    // xcb buffers its requests; the flush sends the change now, not with some later request.
    xcb_flush(c);
}

} // namespace velmo::ui
