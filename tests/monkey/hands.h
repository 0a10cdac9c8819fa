#pragma once

// The monkey's hands on a real X desktop: clicks and keys through XTest, so
// that the X server routes them as it routes a user's (a key goes to whatever
// has the keyboard), window activation as a pager asks for it, and a round
// trip through the window manager to know it has done what it was asked.

#include <QPoint>

#include <xcb/xcb.h>

#include <map>
#include <optional>
#include <vector>

class QWidget;

namespace monkey
{

class Hands
{
  public:
    // The desktop Qt runs on, or nothing when it is not X11.
    static std::optional<Hands> open();

    // A click at the middle of a widget, as the server has its window placed.
    void click(const QWidget &target);
    void click(QPoint global);
    // Mapped, with all its ancestors: the user can see it.
    bool viewable(const QWidget &window);
    void key(int keysym, bool shift = false);
    // _NET_ACTIVE_WINDOW from a pager (source 2), as when the user picks a window.
    void requestActivation(const QWidget &window);
    // The window manager's active window, 0 for none.
    xcb_window_t activeWindow();
    // The window that has the X input focus.
    xcb_window_t inputFocus();
    // These windows, bottom to top as they stand on the screen (by their frames
    // among the root's children); unmapped ones are left out.
    std::vector<xcb_window_t> stacking(const std::vector<xcb_window_t> &windows);
    // Returns once the window manager has handled everything sent before, and
    // Qt every event that came of it; false after five seconds without an answer.
    bool syncWithWindowManager();

  private:
    explicit Hands(xcb_connection_t *connection);
    xcb_keycode_t keycode(int keysym);
    void sendToRoot(xcb_window_t window, xcb_atom_t type, const uint32_t (&data)[5]);

    xcb_connection_t *m_c = nullptr;
    xcb_window_t m_root = 0;
    std::map<int, xcb_keycode_t> m_keycodes;
};

} // namespace monkey
