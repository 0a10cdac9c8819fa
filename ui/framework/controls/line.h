#pragma once

// A line between two points of its parent.

#include <QWidget>

namespace velmo::ui
{

class LineControl : public QWidget
{
    Q_OBJECT
  public:
    // End points in pixels of the parent.
    LineControl(QPointF from, QPointF to, QWidget *parent = nullptr);
    QLineF line() const { return m_line; }
    void setEnds(QPointF from, QPointF to);
    void setColor(const QColor &color);

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    QLineF m_line; // in the parent's coordinates
    QColor m_color;
};

} // namespace velmo::ui
