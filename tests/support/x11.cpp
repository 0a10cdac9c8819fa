/*
 * Asks the X server about windows over Qt's own xcb connection, and waits for the window manager
 * by sending it a request and counting the answers in Qt's event stream. The lookups block for
 * their replies and build on one another: the managed list and the active window are properties of
 * the root window, and the stacking order comes from walking the window tree. Everything that
 * reaches rootWindow() or atom() needs a live connection, so check connection() first, as
 * syncWithWindowManager() does. Replies belong to the caller and are freed here after use.
 */
#include "x11.h"

#include "support.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTest>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace velmo::test::x11
{

xcb_connection_t *connection()
{
    // Null before the application object exists, and on a platform other than X11, such as
    // offscreen.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootWindow()
{
    // Takes the first screen of the setup; the connection must not be null.
    return xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root;
}

xcb_atom_t atom(const char *name)
{
    xcb_connection_t *c = connection();
    // The 0 lets the server create a name it does not know yet, so XCB_ATOM_NONE comes back only
    // when the request itself fails.
    auto *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return a;
}

std::vector<std::uint32_t> windowProperty(xcb_window_t window, const char *name, xcb_atom_t type)
{
    xcb_connection_t *c = connection();
    std::vector<std::uint32_t> values;
    auto *reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, atom(name), type, 0, 4096), nullptr);
    // A missing property comes back with format 0, one of another type with no value bytes; both
    // leave the vector empty.
    if (reply && reply->format == 32) {
        const auto *data = static_cast<const std::uint32_t *>(xcb_get_property_value(reply));
        // The length is in bytes: three windows give 12, hence three values.
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

xcb_window_t activeWindow()
{
    const auto active = windowProperty(rootWindow(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
    return active.empty() ? 0 : active.front();
}

bool viewable(xcb_window_t window)
{
    xcb_connection_t *c = connection();
    auto *reply = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    // A window destroyed meanwhile gives no reply and counts as not viewable.
    const bool result = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return result;
}

QList<xcb_window_t> managedWindows()
{
    QList<xcb_window_t> out;
    for (std::uint32_t w : windowProperty(rootWindow(), "_NET_CLIENT_LIST", XCB_ATOM_WINDOW))
        out << xcb_window_t(w);
    return out;
}

QList<xcb_window_t> stacking(const QList<xcb_window_t> &windows, bool viewableOnly)
{
    xcb_connection_t *c = connection();
    // Children come bottom to top. When the window is gone, the list is empty and *parent keeps
    // its old value.
    auto query = [c](xcb_window_t w, xcb_window_t *parent) {
        std::vector<xcb_window_t> children;
        if (auto *tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr)) {
            const xcb_window_t *first = xcb_query_tree_children(tree);
            children.assign(first, first + xcb_query_tree_children_length(tree));
            if (parent)
                *parent = tree->parent;
            std::free(tree);
        }
        return children;
    };
    const xcb_window_t root = rootWindow();
    const std::vector<xcb_window_t> frames = query(root, nullptr);
    std::vector<std::pair<qsizetype, xcb_window_t>> placed;
    for (xcb_window_t w : windows) {
        xcb_window_t top = w, parent = XCB_NONE;
        // Climbs from the window to its ancestor directly under the root, the frame if the window
        // manager gave it one. For a destroyed window parent stays XCB_NONE, which ends the climb;
        // the bound ends it in the remaining cases.
        for (int depth = 0; depth < 16; ++depth) {
            query(top, &parent);
            if (parent == root || parent == XCB_NONE)
                break;
            top = parent;
        }
        if (viewableOnly && !viewable(top))
            continue;
        // The position among the root's children is the sort key: with frames {A, B, C}, a window
        // inside B gets 1. One whose top is not in that list gets 3 and sorts last.
        placed.emplace_back(std::find(frames.begin(), frames.end(), top) - frames.begin(), w);
    }
    // Stable, so windows with equal keys keep the order they were given in.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<xcb_window_t> out;
    for (const auto &entry : placed)
        out << entry.second;
    return out;
}

QList<xcb_window_t> stacking()
{
    return stacking(managedWindows());
}

QList<xcb_window_t> ownWindows()
{
    QList<xcb_window_t> out;
    // winId() would create a native window for a QWindow without one, so the handle is checked
    // first.
    for (QWindow *w : QGuiApplication::allWindows())
        if (w->handle())
            out << xcb_window_t(w->winId());
    return out;
}

bool letGo(const QList<xcb_window_t> &windows)
{
    // Every managed window is in this list, viewable or not, so a merely hidden one still counts
    // as held.
    const QList<xcb_window_t> managed = stacking();
    for (xcb_window_t w : windows)
        if (managed.contains(w))
            return false;
    return true;
}

WindowManagerRoundTrip::WindowManagerRoundTrip(xcb_connection_t *c)
    : m_c(c), m_root(xcb_setup_roots_iterator(xcb_get_setup(c)).data->root),
      m_extents(atom("_NET_FRAME_EXTENTS")), m_request(atom("_NET_REQUEST_FRAME_EXTENTS"))
{
    m_probe = xcb_generate_id(m_c);
    // Without this mask the server would not report the property change that carries the answer.
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_probe, m_root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &events);
    xcb_flush(m_c);
    // In place before run() can send a request, so no answer goes uncounted.
    QCoreApplication::instance()->installNativeEventFilter(this);
}

WindowManagerRoundTrip::~WindowManagerRoundTrip()
{
    // The application object may already be gone when this runs.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    xcb_destroy_window(m_c, m_probe);
    xcb_flush(m_c);
}

bool WindowManagerRoundTrip::run(int timeoutMs)
{
    // Every request gets one answer: a late answer to an earlier round trip
    // is counted as that one's, not taken for this one.
    ++m_asked;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = m_probe;
    event.type = m_request;
    // Sent to the root with the substructure masks, which is how a window manager receives client
    // messages.
    xcb_send_event(m_c, 0, m_root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(m_c);
    // Waiting runs the event loop, which calls nativeEventFilter(). If a first run timed out with
    // 1 asked and 0 answered, the second needs 2 answers, and the late one brings only 1.
    const bool answered = QTest::qWaitFor([this] { return m_answers >= m_asked; }, timeoutMs);
    // What Qt made of those events, delivered.
    settle();
    return answered;
}

bool WindowManagerRoundTrip::nativeEventFilter(const QByteArray &type, void *message, qintptr *)
{
    if (type != "xcb_generic_event_t")
        return false;
    const auto *e = static_cast<const xcb_generic_event_t *>(message);
    // The mask drops the top bit, which marks events made by xcb_send_event.
    if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto *p = reinterpret_cast<const xcb_property_notify_event_t *>(e);
    if (p->window == m_probe && p->atom == m_extents && p->state == XCB_PROPERTY_NEW_VALUE)
        ++m_answers;
    // False leaves the event to Qt, counted or not.
    return false;
}

bool syncWithWindowManager(int timeoutMs)
{
    xcb_connection_t *c = connection();
    if (!c)
        return false;
    WindowManagerRoundTrip roundTrip(c);
    return roundTrip.run(timeoutMs);
}

} // namespace velmo::test::x11
