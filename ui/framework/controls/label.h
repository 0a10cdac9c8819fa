#pragma once

// A label: a caption laid out in the design's face, and paintLayout, which
// draws laid-out text for labels and picture boxes alike.

#include "design.h"
#include "labellayout.h"

#include <QWidget>

namespace velmo::ui
{

class LabelControl : public QWidget
{
    Q_OBJECT
  public:
    explicit LabelControl(QWidget *parent = nullptr);

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);
    void setAutoSize(bool on);
    bool autoSize() const { return m_autoSize; }
    void setAlignment(int alignment);
    void setBackColor(const QColor &color);
    void setForeColor(const QColor &color);
    // Width available to the text in pixels; defaults to the widget width.
    void setLayoutSize(qreal width, qreal height);
    // One line whose words stand centred on these x positions (pixels).
    void setWordCentres(const QVector<qreal> &centres);
    // The text is laid out at the design's size, in the pixels above, and
    // drawn at this scale; an auto-sized label takes the scaled size.
    void setPaintScale(qreal scale);

    // Its caption, unless a screen reader is to hear other words.
    QString spoken() const { return accessibleName().isEmpty() ? m_caption : accessibleName(); }
    void setReadingStop(ReadingStop stop);
    ReadingStop readingStop() const { return m_readingStop; }

    const LabelLayout &textLayout() const { return m_layout; }
    int visibleLineCount() const;

  protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

  private:
    void relayout();

    QString m_caption;
    bool m_autoSize = false;
    int m_alignment = 0;
    QColor m_back;
    QColor m_fore;
    qreal m_paintScale = 1;
    qreal m_layoutWidth = -1;
    qreal m_layoutHeight = -1;
    QVector<qreal> m_wordCentres;
    LabelLayout m_layout;
    ReadingStop m_readingStop = ReadingStop::None;
};

// Paints a run of laid-out text with its top-left at `origin`.
void paintLayout(QPainter &painter, const LabelLayout &layout, const QFont &font, QPointF origin,
                 int visibleLines);

} // namespace velmo::ui
