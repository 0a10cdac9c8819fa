// What only Win32 can tell or be asked: the task bar, the stacking order, the
// end of the session.

#include "windowsdesktop.h"

#include <QCoreApplication>
#include <QWidget>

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
    // The task bar shows a top-level window that has no owner. An owner that is
    // never shown keeps a window out of it and out of Alt+Tab, with the frame
    // and title bar of every other screen (a tool window's would be smaller).
    m_owner = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

WindowsDesktop::~WindowsDesktop()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
    // Windows destroys the windows an owner owns with it: they go first.
    if (m_owner)
        DestroyWindow(static_cast<HWND>(m_owner));
}

void WindowsDesktop::keepOutOfTaskbar(QWidget &window)
{
    const HWND hwnd = reinterpret_cast<HWND>(window.winId());
    if (!hwnd || !m_owner)
        return;
    SetWindowLongPtrW(hwnd, GWL_EXSTYLE, GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & ~WS_EX_APPWINDOW);
    if (GetWindow(hwnd, GW_OWNER) != m_owner)
        SetWindowLongPtrW(hwnd, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(m_owner));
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
