/*
 * Plays a user on a real X desktop over the connection Qt itself uses: it injects pointer and key
 * events through XTest, sends requests to the window manager by way of the root window, and reads
 * back what the server reports. The input methods return after a flush, before the effect is
 * known, while the reading methods wait for a reply. Replies belong to the caller and are freed
 * with std::free; a missing one leads to a neutral result such as 0, false or Qt's own position.
 */
#include "x11desktop.h"
#include "x11sync.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace monkey
{

std::optional<X11Desktop> X11Desktop::open()
{
    // Without a QGuiApplication, or on a platform other than X11, there is no native interface and
    // so no connection to borrow. The connection belongs to Qt.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return std::nullopt;
    return X11Desktop(x11->connection());
}

X11Desktop::X11Desktop(xcb_connection_t *connection) : m_c(connection)
{
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
}

xcb_atom_t X11Desktop::atom(const char *name)
{
    // The 0 for only_if_exists makes the server create a name it does not know yet, so
    // XCB_ATOM_NONE comes back when the request itself fails. Each call costs a round trip.
    const auto cookie = xcb_intern_atom(m_c, 0, uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(m_c, cookie, nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

// Searches the server's keyboard mapping once per keysym and remembers the answer. 0 means that no
// key carries the keysym or that the mapping could not be read, and it is remembered too.
xcb_keycode_t X11Desktop::keycode(int keysym)
{
    if (const auto it = m_keycodes.find(keysym); it != m_keycodes.end())
        return it->second;
    const xcb_setup_t *setup = xcb_get_setup(m_c);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    const auto cookie = xcb_get_keyboard_mapping(m_c, setup->min_keycode, uint8_t(count));
    xcb_keycode_t found = 0;
    if (xcb_get_keyboard_mapping_reply_t *reply =
            xcb_get_keyboard_mapping_reply(m_c, cookie, nullptr)) {
        const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(reply);
        const int perCode = reply->keysyms_per_keycode;
        for (int code = 0; code < count && !found; ++code)
            for (int i = 0; i < perCode; ++i)
                if (syms[code * perCode + i] == xcb_keysym_t(keysym)) {
                    found = xcb_keycode_t(setup->min_keycode + code);
                    break;
                }
        std::free(reply);
    }
    m_keycodes[keysym] = found;
    return found;
}

void X11Desktop::click(const QWidget &target)
{
    // Where the server has the window, which is where the user sees the
    // button: Qt may not have heard yet where the window manager put it.
    const QWidget *window = target.window();
    const qreal ratio = window->devicePixelRatio();
    const QPoint local = target.mapTo(window, target.rect().center()) * ratio;
    const auto cookie = xcb_translate_coordinates(m_c, xcb_window_t(window->winId()), m_root,
                                                  int16_t(local.x()), int16_t(local.y()));
    QPoint global = target.mapToGlobal(target.rect().center()) * ratio;
    if (xcb_translate_coordinates_reply_t *reply =
            xcb_translate_coordinates_reply(m_c, cookie, nullptr)) {
        global = QPoint(reply->dst_x, reply->dst_y);
        std::free(reply);
    }
    click(global);
}

bool X11Desktop::viewable(const QWidget &window)
{
    const auto cookie = xcb_get_window_attributes(m_c, xcb_window_t(window.winId()));
    xcb_get_window_attributes_reply_t *reply =
        xcb_get_window_attributes_reply(m_c, cookie, nullptr);
    // Viewable is stricter than mapped: a mapped window inside an unmapped parent does not count.
    const bool result = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return result;
}

void X11Desktop::click(QPoint global)
{
    xcb_test_fake_input(m_c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, int16_t(global.x()),
                        int16_t(global.y()), 0);
    xcb_test_fake_input(m_c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(m_c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(m_c);
}

void X11Desktop::key(int keysym, bool shift)
{
    constexpr int shiftKeysym = 0xffe1; // Shift_L
    const xcb_keycode_t code = keycode(keysym);
    const xcb_keycode_t shiftCode = keycode(shiftKeysym);
    if (shift)
        xcb_test_fake_input(m_c, XCB_KEY_PRESS, shiftCode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(m_c, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(m_c, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    if (shift)
        xcb_test_fake_input(m_c, XCB_KEY_RELEASE, shiftCode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(m_c);
}

void X11Desktop::sendToRoot(xcb_window_t window, xcb_atom_t type, const uint32_t (&data)[5])
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    std::memcpy(event.data.data32, data, sizeof data);
    // Window managers select substructure redirect on the root, which is why the message goes
    // there with this mask while event.window names the window it is about.
    xcb_send_event(m_c, 0, m_root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(m_c);
}

void X11Desktop::requestActivation(const QWidget &window)
{
    // After the source come the timestamp, here 0 for the current time, and the requester's own
    // active window, here none; the last two values are unused.
    sendToRoot(xcb_window_t(window.winId()), atom("_NET_ACTIVE_WINDOW"), {2, 0, 0, 0, 0});
}

xcb_window_t X11Desktop::activeWindow()
{
    const auto cookie =
        xcb_get_property(m_c, 0, m_root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1);
    xcb_window_t active = 0;
    if (xcb_get_property_reply_t *reply = xcb_get_property_reply(m_c, cookie, nullptr)) {
        // The length is in bytes, so 4 means that one window id arrived. An absent property has
        // length 0 and leaves active at 0.
        if (xcb_get_property_value_length(reply) == 4)
            active = *static_cast<xcb_window_t *>(xcb_get_property_value(reply));
        std::free(reply);
    }
    return active;
}

xcb_window_t X11Desktop::inputFocus()
{
    xcb_get_input_focus_reply_t *reply =
        xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr);
    const xcb_window_t focus = reply ? reply->focus : xcb_window_t(XCB_NONE);
    std::free(reply);
    return focus;
}

// Finds the root child that holds each window, then sorts by that child's place. If the root's
// children are 10, 20, 30, window 5 sits in frame 30 and window 7 in frame 20, placed gets (2, 5)
// and (1, 7), and the result is 7, 5.
std::vector<xcb_window_t> X11Desktop::stacking(const std::vector<xcb_window_t> &windows)
{
    // The root's children in stacking order; a window manager's list of its
    // own can lag behind (icewm's does).
    auto children = [this](xcb_window_t w, xcb_window_t *parent) {
        std::vector<xcb_window_t> out;
        if (xcb_query_tree_reply_t *tree =
                xcb_query_tree_reply(m_c, xcb_query_tree(m_c, w), nullptr)) {
            const xcb_window_t *c = xcb_query_tree_children(tree);
            out.assign(c, c + xcb_query_tree_children_length(tree));
            if (parent)
                *parent = tree->parent;
            std::free(tree);
        }
        return out;
    };
    const std::vector<xcb_window_t> order = children(m_root, nullptr);
    std::vector<std::pair<long, xcb_window_t>> placed;
    for (xcb_window_t w : windows) {
        xcb_window_t top = w, parent = 0;
        // A window manager may nest a client several frames deep, so this climbs until the parent
        // is the root; a window that was not reparented is its own top. The bound keeps the climb
        // finite.
        for (int depth = 0; depth < 16; ++depth) {
            children(top, &parent);
            if (parent == m_root || parent == XCB_NONE)
                break;
            top = parent;
        }
        xcb_get_window_attributes_reply_t *attributes =
            xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, top), nullptr);
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        if (viewable)
            placed.emplace_back(std::find(order.begin(), order.end(), top) - order.begin(), w);
    }
    std::sort(placed.begin(), placed.end());
    std::vector<xcb_window_t> out;
    for (const auto &[place, w] : placed)
        out.push_back(w);
    return out;
}

bool X11Desktop::syncWithWindowManager()
{
    return velmo::test::x11::syncWithWindowManager();
}

} // namespace monkey
