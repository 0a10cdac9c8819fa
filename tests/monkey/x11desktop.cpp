#include "x11desktop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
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
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return std::nullopt;
    return X11Desktop(x11->connection());
}

X11Desktop::X11Desktop(xcb_connection_t *connection) : m_c(connection)
{
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
    m_probe = xcb_generate_id(m_c);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_probe, m_root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &events);
    xcb_flush(m_c);
}

X11Desktop::X11Desktop(X11Desktop &&other) noexcept
    : m_c(other.m_c), m_root(other.m_root), m_probe(other.m_probe),
      m_keycodes(std::move(other.m_keycodes))
{
    other.m_probe = 0;
}

X11Desktop::~X11Desktop()
{
    if (m_probe) {
        xcb_destroy_window(m_c, m_probe);
        xcb_flush(m_c);
    }
}

xcb_atom_t X11Desktop::atom(const char *name)
{
    const auto cookie = xcb_intern_atom(m_c, 0, uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(m_c, cookie, nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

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
    xcb_send_event(m_c, 0, m_root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(m_c);
}

void X11Desktop::requestActivation(const QWidget &window)
{
    sendToRoot(xcb_window_t(window.winId()), atom("_NET_ACTIVE_WINDOW"), {2, 0, 0, 0, 0});
}

xcb_window_t X11Desktop::activeWindow()
{
    const auto cookie =
        xcb_get_property(m_c, 0, m_root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1);
    xcb_window_t active = 0;
    if (xcb_get_property_reply_t *reply = xcb_get_property_reply(m_c, cookie, nullptr)) {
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
    // The window manager answers _NET_REQUEST_FRAME_EXTENTS by setting the
    // property; it handles requests in order, so the answer comes after
    // everything sent before.
    const xcb_atom_t extents = atom("_NET_FRAME_EXTENTS");
    xcb_delete_property(m_c, m_probe, extents);
    sendToRoot(m_probe, atom("_NET_REQUEST_FRAME_EXTENTS"), {0, 0, 0, 0, 0});
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 2000) {
        QCoreApplication::processEvents();
        const auto cookie = xcb_get_property(m_c, 0, m_probe, extents, XCB_ATOM_CARDINAL, 0, 4);
        xcb_get_property_reply_t *reply = xcb_get_property_reply(m_c, cookie, nullptr);
        const bool answered = reply && xcb_get_property_value_length(reply) == 16;
        std::free(reply);
        if (answered)
            return true;
        QThread::usleep(200);
    }
    return false;
}

} // namespace monkey
