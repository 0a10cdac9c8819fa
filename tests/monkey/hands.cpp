/*
 * Feeds synthetic pointer and key input to the X server through XTest and asks how the server and
 * window manager have placed windows. open() hands out an object when there is an X connection,
 * and the other methods work on that connection or through the velmo::test::x11 helpers. Input and
 * activation requests are flushed without waiting for their effect, so a caller that needs the
 * outcome calls syncWithWindowManager() before it reads the active window, the focus or the
 * stacking.
 */
#include "hands.h"
#include "x11.h"

#include <QCoreApplication>
#include <QWidget>

#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>

namespace monkey
{

std::optional<Hands> Hands::open()
{
    xcb_connection_t *connection = velmo::test::x11::connection();
    if (!connection)
        return std::nullopt;
    return Hands(connection);
}

Hands::Hands(xcb_connection_t *connection) : m_c(connection), m_root(velmo::test::x11::rootWindow())
{
}

// Finds the first keycode that carries the keysym at any shift level. The level is not reported,
// so the caller has to ask for Shift itself where the keysym needs it. The result is cached, and
// so is 0 for a keysym that was not found.
xcb_keycode_t Hands::keycode(int keysym)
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
        // The reply is a flat table of perCode entries per keycode, starting at min_keycode. With
        // min_keycode 8 and perCode 7, entry 107 is code 15, i 2, which gives keycode 23.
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

void Hands::click(const QWidget &target)
{
    // Where the server has the window, which is where the user sees the
    // button: Qt may not have heard yet where the window manager put it.
    const QWidget *window = target.window();
    const qreal ratio = window->devicePixelRatio();
    // X counts in device pixels and Qt in logical ones: at ratio 2 a centre of (40, 12) in the
    // window becomes (80, 24).
    const QPoint local = target.mapTo(window, target.rect().center()) * ratio;
    const auto cookie = xcb_translate_coordinates(m_c, xcb_window_t(window->winId()), m_root,
                                                  int16_t(local.x()), int16_t(local.y()));
    // Qt's own idea of the position stays in use if the server sends no reply.
    QPoint global = target.mapToGlobal(target.rect().center()) * ratio;
    if (xcb_translate_coordinates_reply_t *reply =
            xcb_translate_coordinates_reply(m_c, cookie, nullptr)) {
        global = QPoint(reply->dst_x, reply->dst_y);
        std::free(reply);
    }
    click(global);
}

bool Hands::viewable(const QWidget &window)
{
    return velmo::test::x11::viewable(xcb_window_t(window.winId()));
}

void Hands::click(QPoint global)
{
    // The motion has to come first: the button events carry no position and act wherever the
    // pointer is.
    xcb_test_fake_input(m_c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, int16_t(global.x()),
                        int16_t(global.y()), 0);
    xcb_test_fake_input(m_c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(m_c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(m_c);
}

void Hands::key(int keysym, bool shift)
{
    constexpr int shiftKeysym = 0xffe1; // Shift_L
    const xcb_keycode_t code = keycode(keysym);
    const xcb_keycode_t shiftCode = keycode(shiftKeysym);
    // Shift goes down before the key and comes up after it, so that the server sees the whole key
    // stroke with the modifier held.
    if (shift)
        xcb_test_fake_input(m_c, XCB_KEY_PRESS, shiftCode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(m_c, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(m_c, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    if (shift)
        xcb_test_fake_input(m_c, XCB_KEY_RELEASE, shiftCode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(m_c);
}

void Hands::sendToRoot(xcb_window_t window, xcb_atom_t type, const uint32_t (&data)[5])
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

void Hands::requestActivation(const QWidget &window)
{
    sendToRoot(xcb_window_t(window.winId()), velmo::test::x11::atom("_NET_ACTIVE_WINDOW"),
               {2, 0, 0, 0, 0});
}

xcb_window_t Hands::activeWindow()
{
    return velmo::test::x11::activeWindow();
}

xcb_window_t Hands::inputFocus()
{
    xcb_get_input_focus_reply_t *reply =
        xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr);
    const xcb_window_t focus = reply ? reply->focus : xcb_window_t(XCB_NONE);
    // std::free accepts null, so a failed request needs no branch of its own and yields XCB_NONE.
    std::free(reply);
    return focus;
}

std::vector<xcb_window_t> Hands::stacking(const std::vector<xcb_window_t> &windows)
{
    const QList<xcb_window_t> placed = velmo::test::x11::stacking(
        QList<xcb_window_t>(windows.begin(), windows.end()), /*viewableOnly=*/true);
    return {placed.begin(), placed.end()};
}

bool Hands::syncWithWindowManager()
{
    return velmo::test::x11::syncWithWindowManager();
}

} // namespace monkey
