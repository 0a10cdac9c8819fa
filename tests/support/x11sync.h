#pragma once

// A round trip through the window manager that Qt has caught up with.
//
// The window manager answers _NET_REQUEST_FRAME_EXTENTS in order, by setting
// the property on the window that asked (here one that is never mapped). The
// answer is taken from Qt's own event stream, not read beside it: Qt's X
// connection is shared, and a reply read on it can overtake events that Qt's
// reader thread has not yet handed on. On a loaded machine a click, a focus
// change or a new window position then reached Qt only after the test had
// judged the program at rest. Events come in order, so once Qt has handled the
// answer it has handled everything the server sent before it.

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QTest>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace velmo::test::x11
{

inline xcb_connection_t *connection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

inline xcb_window_t rootWindow(xcb_connection_t *c)
{
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

inline xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    auto *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return a;
}

class WindowManagerRoundTrip : public QAbstractNativeEventFilter
{
  public:
    explicit WindowManagerRoundTrip(xcb_connection_t *c)
        : m_c(c), m_root(rootWindow(c)), m_extents(atom(c, "_NET_FRAME_EXTENTS")),
          m_request(atom(c, "_NET_REQUEST_FRAME_EXTENTS"))
    {
        m_probe = xcb_generate_id(m_c);
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_probe, m_root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &events);
        xcb_flush(m_c);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~WindowManagerRoundTrip() override
    {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
        xcb_destroy_window(m_c, m_probe);
        xcb_flush(m_c);
    }
    WindowManagerRoundTrip(const WindowManagerRoundTrip &) = delete;
    WindowManagerRoundTrip &operator=(const WindowManagerRoundTrip &) = delete;

    // Returns once the window manager has handled every request sent before
    // and Qt every event that came before its answer, posted events included;
    // false when no answer came within the time.
    bool run(int timeoutMs = 5000)
    {
        // Every request gets one answer: a late answer to an earlier round trip
        // is counted as that one's, not taken for this one.
        ++m_asked;
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = m_probe;
        event.type = m_request;
        xcb_send_event(m_c, 0, m_root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&event));
        xcb_flush(m_c);
        const bool answered = QTest::qWaitFor([this] { return m_answers >= m_asked; }, timeoutMs);
        // What Qt made of those events, delivered.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        return answered;
    }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto *e = static_cast<const xcb_generic_event_t *>(message);
        if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto *p = reinterpret_cast<const xcb_property_notify_event_t *>(e);
        if (p->window == m_probe && p->atom == m_extents && p->state == XCB_PROPERTY_NEW_VALUE)
            ++m_answers;
        return false;
    }

  private:
    xcb_connection_t *m_c;
    xcb_window_t m_root;
    xcb_window_t m_probe = 0;
    xcb_atom_t m_extents;
    xcb_atom_t m_request;
    long m_asked = 0;
    long m_answers = 0;
};

// One round trip on a window of its own, so that no answer can belong to
// another.
inline bool syncWithWindowManager(int timeoutMs = 5000)
{
    xcb_connection_t *c = connection();
    if (!c)
        return false;
    WindowManagerRoundTrip roundTrip(c);
    return roundTrip.run(timeoutMs);
}

} // namespace velmo::test::x11
