#pragma once

// The control kinds a design can hold.

#include "design.h"
#include "labellayout.h"

#include <QGroupBox>
#include <QImage>
#include <QPushButton>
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
    qreal m_layoutWidth = -1;
    qreal m_layoutHeight = -1;
    QVector<qreal> m_wordCentres;
    LabelLayout m_layout;
    ReadingStop m_readingStop = ReadingStop::None;
};

// Space or Enter presses the focused button, as on any desktop form.
class CommandButton : public QPushButton
{
    Q_OBJECT
  public:
    explicit CommandButton(QWidget *parent = nullptr);

  protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

// Screen readers see an option as a radio button with its checked state.
// Each option is a tab stop; the arrow keys move within its group and choose.
class OptionButton : public QPushButton
{
    Q_OBJECT
  public:
    explicit OptionButton(QWidget *parent = nullptr);
    // Code may clear an option even though the user cannot empty a group.
    void clear();
    // The options of this one's frame that the user can reach, left to right.
    QList<OptionButton *> group() const;
    // What a screen reader hears; kept here rather than as the widget's
    // accessible name, whose every change is an event a reader must answer.
    void setSpoken(const QString &name, const QString &question);
    QString spokenName() const { return m_spokenName; }
    QString question() const { return m_question; }

  protected:
    void keyPressEvent(QKeyEvent *event) override;
    void nextCheckState() override;
    void paintEvent(QPaintEvent *event) override;

  private:
    QString m_spokenName;
    QString m_question;
};

class FrameControl : public QGroupBox
{
    Q_OBJECT
  public:
    explicit FrameControl(QWidget *parent = nullptr);
    void setBackColor(const QColor &color);

  protected:
    void paintEvent(QPaintEvent *event) override;
};

class ImageControl : public QWidget
{
    Q_OBJECT
  public:
    explicit ImageControl(QWidget *parent = nullptr);
    void setImage(const QImage &image);
    const QImage &image() const { return m_image; }

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    QImage m_image;
};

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
    QFont m_font;
    QPointF m_position;
    QVector<Run> m_persistent;
    QVector<Run> m_transient;
};

class LineControl : public QWidget
{
    Q_OBJECT
  public:
    // End points in pixels of the parent.
    LineControl(QPointF from, QPointF to, QWidget *parent = nullptr);
    QLineF line() const { return m_line; }
    void setColor(const QColor &color);

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    QLineF m_line; // in the parent's coordinates
    QColor m_color;
};

// Paints a run of laid-out text with its top-left at `origin`.
void paintLayout(QPainter &painter, const LabelLayout &layout, const QFont &font, QPointF origin,
                 int visibleLines);

} // namespace velmo::ui
