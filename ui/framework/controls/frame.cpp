// The frame: a titled box in its design colours.

#include "frame.h"

#include "../units.h"
#include "common.h"

#include <QPainter>
#include <QStyleOptionGroupBox>

namespace velmo::ui
{

FrameControl::FrameControl(QWidget *parent) : QGroupBox(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void FrameControl::setBackColor(const QColor &color)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    p.setColor(QPalette::Button, color);
    setPalette(p);
    setAutoFillBackground(true);
}

void FrameControl::paintEvent(QPaintEvent *)
{
    // An etched border with the caption set into its top line, over the back
    // colour. The style's group box would lay a grey picture over that colour,
    // put the caption above the line, and cost several times as much to paint.
    QPainter painter(this);
    const QFontMetrics metrics(font());
    const QString caption = title();
    const int lineY = caption.isEmpty() ? 0 : metrics.height() / 2;
    const QRect box = rect().adjusted(0, lineY, -2, -2);
    const QColor shadow = palette().color(QPalette::Dark);
    const QColor light = palette().color(QPalette::Light);
    int gapFrom = box.left(), gapTo = box.left(); // the caption's gap in the top line
    if (!caption.isEmpty()) {
        const int textLeft = metrics.averageCharWidth() + 2;
        gapFrom = textLeft - 2;
        gapTo = textLeft + metrics.horizontalAdvance(caption) + 2;
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QPoint(textLeft, metrics.ascent()), caption);
    }
    // One-pixel bands: filled rectangles are the cheapest thing a raster
    // engine draws, and they land on the same pixels as lines would.
    for (const auto &[colour, offset] : {std::pair{shadow, 0}, std::pair{light, 1}}) {
        const QRect r = box.translated(offset, offset);
        painter.fillRect(QRect(QPoint(r.left(), r.top()), QPoint(gapFrom, r.top())), colour);
        painter.fillRect(QRect(QPoint(gapTo, r.top()), r.topRight()), colour);
        painter.fillRect(QRect(r.topRight(), r.bottomRight()), colour);
        painter.fillRect(QRect(r.bottomLeft(), r.bottomRight()), colour);
        painter.fillRect(QRect(r.topLeft(), r.bottomLeft()), colour);
    }
}

} // namespace velmo::ui
