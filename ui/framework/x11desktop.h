#pragma once

// The desktop on X11: what Qt does, and what only the X11 window manager can
// tell or be asked: keeping a window out of the task bar (_NET_WM_STATE), and
// the stacking order of the windows' frames.

#include "desktop.h"

namespace velmo::ui
{

class X11Desktop : public QtDesktop
{
  public:
    std::optional<bool> isAbove(const QWidget &window,
                                const QList<QWidget *> &others) const override;
    // A window manager may stack a new window below the focused one, whatever
    // was asked before it was mapped; the order asked for is put back.
    void restack(const QList<QWidget *> &bottomToTop) override;

  protected:
    void keepOutOfTaskbar(QWidget &window) override;
};

} // namespace velmo::ui
