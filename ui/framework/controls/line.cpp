// The line control.

#include "line.h"

#include <QPainter>

namespace velmo::ui
{

LineControl::LineControl(QPointF from, QPointF to, QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    // The box around a slanted line covers far more than its stroke, so clicks pass through.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setEnds(from, to);
}

void LineControl::setEnds(QPointF from, QPointF to)
{
    m_line = QLineF(from, to);
    const QRectF box = QRectF(from, to).normalized();
    // The added pixel keeps a level or upright line from an empty box: (10,20) to (110,20) gives
    // 101 by 1.
    setGeometry(QRect(int(std::floor(box.left())), int(std::floor(box.top())),
                      int(std::ceil(box.width())) + 1, int(std::ceil(box.height())) + 1));
}

void LineControl::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void LineControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(QPen(m_color.isValid() ? m_color : palette().color(QPalette::WindowText), 1));
    // Painting starts at the widget's own corner, so its position comes off the parent's
    // coordinates.
    const QPointF offset = -QPointF(pos());
    // Pixel centres, so that a one-pixel line covers one row or column.
    painter.drawLine(m_line.translated(offset + QPointF(0.5, 0.5)));
}

} // namespace velmo::ui
