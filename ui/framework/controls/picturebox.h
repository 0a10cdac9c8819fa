#pragma once

// A picture box: text drawn at a position, kept as a display list.

#include <QWidget>

namespace velmo::ui
{

// Text drawn into a picture box is kept as a display list, so that it stays
// text on a printed page. Only what is drawn with persistent drawing on survives
// being covered and reaches the printer.
class PictureBox : public QWidget
{
    Q_OBJECT
  public:
    explicit PictureBox(QWidget *parent = nullptr);

    void setBackColor(const QColor &color);
    void setAutoRedraw(bool on) { m_autoRedraw = on; }
    bool autoRedraw() const { return m_autoRedraw; }
    void setFontName(const QString &designFace);
    void setFontSize(qreal points);
    QFont drawingFont() const { return m_font; }
    QPointF currentPosition() const { return m_position; }
    void setCurrentPosition(QPointF position) { m_position = position; }

    // Draws `text` at the current position; CR LF moves to the left edge one line lower.
    // Nothing wraps: what passes the edge is cut.
    void drawText(const QString &text);
    void cls();
    // What is drawn stays at the design's size, in its pixels, and is painted
    // at this scale, for a window drawn smaller than its design.
    void setPaintScale(qreal scale);
    // What a screen reader calls the box while nothing is drawn in it.
    void setEmptyName(const QString &name);
    bool isEmpty() const { return m_persistent.isEmpty() && m_transient.isEmpty(); }

    struct Run {
        QFont font;
        QPointF origin;
        QString text;
    };
    const QVector<Run> &persistentRuns() const { return m_persistent; }

  protected:
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;

  private:
    // A screen reader reads what is drawn.
    void updateAccessibleName();

    QColor m_back;
    bool m_autoRedraw = false;
    qreal m_paintScale = 1;
    QFont m_font;
    QString m_emptyName;
    QPointF m_position;
    QVector<Run> m_persistent;
    QVector<Run> m_transient;
};

} // namespace velmo::ui
