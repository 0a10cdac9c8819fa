#pragma once

// The few things only the X11 window manager can do for a screen.

#include <QList>

#include <optional>

class QWidget;

namespace velmo::ui::x11
{

// Asks the window manager to keep the window out of the task bar. Must run
// before every mapping; does nothing off X11.
void setSkipTaskbar(QWidget &window);

// Whether the window stands above every one of `others` in the X stacking
// order, frames and all, all of them mapped; nothing off X11.
std::optional<bool> isAbove(const QWidget &window, const QList<QWidget *> &others);

// Whether the mapped ones of these windows stand in this order, bottom to top;
// nothing off X11.
std::optional<bool> stackedInOrder(const QList<QWidget *> &bottomToTop);

} // namespace velmo::ui::x11
