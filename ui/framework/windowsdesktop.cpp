// What only Win32 can tell or be asked: the task bar, the stacking order, the
// end of the session.

#include "windowsdesktop.h"

#include <QCoreApplication>
#include <QWidget>
#include <QWindow>

#include <windows.h>

namespace velmo::ui
{
namespace
{

HWND handleOf(const QWidget &window)
{
    return reinterpret_cast<HWND>(window.internalWinId());
}

// On the screen as Windows sees it; a window never created is not.
bool onScreen(HWND hwnd)
{
    return hwnd && IsWindowVisible(hwnd);
}

} // namespace

WindowsDesktop::WindowsDesktop()
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

WindowsDesktop::~WindowsDesktop()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
}

void WindowsDesktop::keepOutOfTaskbar(QWidget &window)
{
    // The task bar shows a top-level window that has no owner. An owner that is
    // never shown keeps a window out of it and out of Alt+Tab, with the frame
    // and title bar of every other screen (a tool window's would be smaller).
    // Qt sets the owner from the transient parent as it shows a window, and
    // clears one set any other way.
    if (!m_owner) {
        m_owner = std::make_unique<QWindow>();
        m_owner->create();
    }
    window.winId();
    if (QWindow *handle = window.windowHandle();
        handle && handle->transientParent() != m_owner.get())
        handle->setTransientParent(m_owner.get());
}

std::optional<bool> WindowsDesktop::isAbove(const QWidget &window,
                                            const QList<QWidget *> &others) const
{
    const HWND mine = handleOf(window);
    if (!onScreen(mine))
        return false;
    QList<HWND> rest;
    for (const QWidget *other : others) {
        if (other == &window)
            continue;
        const HWND hwnd = handleOf(*other);
        if (!onScreen(hwnd))
            return false;
        rest << hwnd;
    }
    // Windows lists the top-level windows from the top: any of the others
    // found above `window` means it is not in front of them.
    for (HWND above = GetWindow(mine, GW_HWNDPREV); above; above = GetWindow(above, GW_HWNDPREV))
        if (rest.contains(above))
            return false;
    return true;
}

void WindowsDesktop::restack(const QList<QWidget *> &bottomToTop)
{
    // In order already when each window lies above the one before it.
    QList<QWidget *> below;
    bool inOrder = true;
    for (QWidget *w : bottomToTop) {
        if (!onScreen(handleOf(*w)))
            continue; // not on the screen yet: it is placed when it comes
        if (!below.isEmpty() && !isAbove(*w, below).value_or(true)) {
            inOrder = false;
            break;
        }
        below << w;
    }
    if (inOrder)
        return;
    for (QWidget *w : bottomToTop)
        if (w->isVisible())
            raise(*w);
}

bool WindowsDesktop::nativeEventFilter(const QByteArray &, void *message, qintptr *result)
{
    const MSG *msg = static_cast<const MSG *>(message);
    switch (msg->message) {
    case WM_QUERYENDSESSION:
        // Nothing needs saving, so nothing holds the shutdown or logoff up.
        *result = TRUE;
        return true;
    case WM_ENDSESSION:
        // Once, though every top-level window is told.
        if (msg->wParam && !m_ending) {
            m_ending = true;
            QCoreApplication::quit();
        }
        *result = 0;
        return true;
    default:
        return false;
    }
}

} // namespace velmo::ui
