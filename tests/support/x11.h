#pragma once

// The X display as the window manager keeps it, read through Qt's own
// connection: atoms, window properties, the managed windows bottom to top, the
// active window, and a round trip through the window manager to know it has
// done what it was asked.

#include <QAbstractNativeEventFilter>
#include <QList>

#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

namespace velmo::test::x11
{

// Qt's connection, or none when the program does not run on X11.
xcb_connection_t *connection();
xcb_window_t rootWindow();
xcb_atom_t atom(const char *name);

// A property of 32-bit values; empty when the window has none of that type.
std::vector<std::uint32_t> windowProperty(xcb_window_t window, const char *name, xcb_atom_t type);

// The window manager's active window, 0 for none.
xcb_window_t activeWindow();

// Mapped, with all its ancestors.
bool viewable(xcb_window_t window);

// The windows the window manager manages, in its own order.
QList<xcb_window_t> managedWindows();

// These windows, bottom to top as the server stacks their frames among the
// root's children. A window manager's own list can lag behind: xfwm4 writes
// _NET_CLIENT_LIST_STACKING at its first restack only, icewm's is late too.
// With viewableOnly, windows whose frame is not on the screen are left out.
QList<xcb_window_t> stacking(const QList<xcb_window_t> &windows, bool viewableOnly = false);

// The managed windows, bottom to top.
QList<xcb_window_t> stacking();

// This program's windows that exist on the X server now.
QList<xcb_window_t> ownWindows();

// Whether the window manager manages none of these windows. (Its active window
// is no sign: openbox leaves a destroyed one there when nothing else is left.)
bool letGo(const QList<xcb_window_t> &windows);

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
class WindowManagerRoundTrip : public QAbstractNativeEventFilter
{
  public:
    explicit WindowManagerRoundTrip(xcb_connection_t *c);
    ~WindowManagerRoundTrip() override;
    WindowManagerRoundTrip(const WindowManagerRoundTrip &) = delete;
    WindowManagerRoundTrip &operator=(const WindowManagerRoundTrip &) = delete;

    // Returns once the window manager has handled every request sent before
    // and Qt every event that came before its answer, posted events included;
    // false when no answer came within the time.
    bool run(int timeoutMs = 5000);

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override;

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
// another; false when not on X11 or after the time without an answer.
bool syncWithWindowManager(int timeoutMs = 5000);

} // namespace velmo::test::x11
