#pragma once

// What the program asks of the desktop around it. A screen's window is centred
// on the desktop as its design says; where the desktop's work area (what panels
// and the task bar leave free) cannot hold it with its frame, it is drawn at the
// largest scale that fits and placed wholly inside, title bar included.

#include <QMargins>
#include <QRect>
#include <QSizeF>

namespace velmo::ui
{

class Desktop
{
  public:
    virtual ~Desktop() = default;
    // The screen a window is centred on, and the part of it that panels and the
    // task bar leave free; device-independent pixels.
    virtual QRect screenArea() const = 0;
    virtual QRect workArea() const = 0;
    // The frame the window manager draws around a window, title bar included.
    virtual QMargins frameMargins() const = 0;
};

// The desktop as Qt sees it: the primary screen, and the frame of a window of
// the program's that is on it; before any is, a frame as large as common
// desktops draw.
class QtDesktop : public Desktop
{
  public:
    QRect screenArea() const override;
    QRect workArea() const override;
    QMargins frameMargins() const override;
};

// The largest scale, at most 1, at which a client area of `client` pixels fits
// `workArea` inside its frame.
qreal fittingScale(QSizeF client, QRect workArea, QMargins frame);

// Where a client area of `client` pixels stands: centred on `screen`, then moved
// wholly inside `workArea` with its frame; where it cannot be, its title bar is.
QRect placedClient(QSize client, QRect screen, QRect workArea, QMargins frame);

} // namespace velmo::ui
