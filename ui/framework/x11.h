#pragma once

class QWidget;

namespace velmo::ui::x11
{

// Asks the window manager to keep the window out of the task bar. Must run
// before every mapping; does nothing off X11.
void setSkipTaskbar(QWidget &window);

} // namespace velmo::ui::x11
