// The desktop's geometry, and where a screen's window stands on it.

#include "desktop.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace velmo::ui
{

namespace
{

QRect primary(QRect (QScreen::*area)() const)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? (screen->*area)() : QRect(0, 0, 1024, 768);
}

// No scale makes a window unreadable; a desktop smaller than that gets part of it.
constexpr qreal smallestScale = 0.25;

} // namespace

QRect QtDesktop::screenArea() const
{
    return primary(&QScreen::geometry);
}

QRect QtDesktop::workArea() const
{
    return primary(&QScreen::availableGeometry);
}

QMargins QtDesktop::frameMargins() const
{
    // Every window of the program has the same frame: a title bar and no
    // buttons. The window manager tells it once a window is on the screen.
    QMargins known;
    for (const QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowHandle()) {
            const QMargins m = w->windowHandle()->frameMargins();
            if (m.top() > known.top())
                known = m;
        }
    return known.top() > 0 ? known : QMargins(8, 40, 8, 8);
}

qreal fittingScale(QSizeF client, QRect workArea, QMargins frame)
{
    if (client.isEmpty())
        return 1;
    const qreal width = workArea.width() - frame.left() - frame.right();
    const qreal height = workArea.height() - frame.top() - frame.bottom();
    return std::clamp(std::min(width / client.width(), height / client.height()), smallestScale,
                      qreal(1));
}

QRect placedClient(QSize client, QRect screen, QRect workArea, QMargins frame)
{
    QRect placed(QPoint(0, 0), client);
    placed.moveCenter(screen.center());
    const QRect framed = placed.marginsAdded(frame);
    int dx = 0, dy = 0;
    if (framed.right() > workArea.right())
        dx = workArea.right() - framed.right();
    if (framed.left() + dx < workArea.left())
        dx = workArea.left() - framed.left();
    if (framed.bottom() > workArea.bottom())
        dy = workArea.bottom() - framed.bottom();
    if (framed.top() + dy < workArea.top())
        dy = workArea.top() - framed.top();
    return placed.translated(dx, dy);
}

} // namespace velmo::ui
