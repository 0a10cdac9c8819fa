// The picture box: drawn text kept as a display list, heard as prose.

#include "picturebox.h"

#include "../units.h"
#include "label.h"

#include <QFontMetricsF>
#include <QPainter>

namespace velmo::ui
{

// Keeps drawn text as a list of positioned runs, one for each non-empty piece of a line, and
// repaints from it. The auto-redraw flag decides at drawing time whether a run joins the
// persistent or the transient list; hiding the box empties the transient one. Drawing, clearing,
// hiding and a new empty name each rebuild the accessible name from both lists.
PictureBox::PictureBox(QWidget *parent) : QWidget(parent), m_font(font())
{
    setFocusPolicy(Qt::NoFocus);
    updateAccessibleName();
}

void PictureBox::updateAccessibleName()
{
    // Drawn prose breaks its lines where the box ends; heard, a paragraph runs
    // on to the blank line that ends it, as Japanese text does.
    QStringList paragraphs;
    const Run *previous = nullptr;
    for (const QVector<Run> *runs : {&m_persistent, &m_transient})
        for (const Run &run : *runs) {
            // drawText moves down one em per line break, so neighbouring lines lie one em apart
            // and a blank line makes it two; 1.5 separates the cases. At 16 pixels, a step of 16
            // continues the paragraph, while 32 passes the limit of 24.
            const bool blankLineAbove =
                previous && run.origin.y() - previous->origin.y() > 1.5 * emPixels(previous->font);
            if (!previous || blankLineAbove)
                paragraphs << QString();
            paragraphs.last() += run.text;
            previous = &run;
        }
    setAccessibleName(paragraphs.isEmpty() ? m_emptyName : paragraphs.join(QLatin1Char('\n')));
}

void PictureBox::setBackColor(const QColor &color)
{
    m_back = color;
    update();
}

void PictureBox::setFontName(const QString &designFace)
{
    const QByteArray utf8 = designFace.toUtf8();
    m_font.setFamily(familyFor(utf8.constData()));
}

void PictureBox::setFontSize(qreal points)
{
    // Each run copies the font as it is drawn, so a new size affects only later text.
    m_font.setPointSizeF(points);
}

void PictureBox::drawText(const QString &text)
{
    QVector<Run> &target = m_autoRedraw ? m_persistent : m_transient;
    const qreal lineHeight = emPixels(m_font);
    const QFontMetricsF metrics(m_font);
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(QLatin1String("\r\n"), start);
        const bool lineBreak = end >= 0;
        if (!lineBreak)
            end = text.size();
        const QString piece = text.mid(start, end - start);
        // A blank line stores no run but still moves the position down; updateAccessibleName finds
        // it by that gap.
        if (!piece.isEmpty())
            target.append({m_font, m_position, piece});
        if (!lineBreak) {
            // The next call continues on this line, right after the piece.
            m_position.rx() += metrics.horizontalAdvance(piece);
            break;
        }
        m_position = QPointF(0, m_position.y() + lineHeight);
        start = end + 2;
    }
    updateAccessibleName();
    update();
}

void PictureBox::setEmptyName(const QString &name)
{
    m_emptyName = name;
    updateAccessibleName();
}

void PictureBox::cls()
{
    m_persistent.clear();
    m_transient.clear();
    m_position = QPointF();
    updateAccessibleName();
    update();
}

void PictureBox::hideEvent(QHideEvent *event)
{
    // What was drawn without persistent drawing does not survive.
    m_transient.clear();
    // Must follow the clear, or the name would still hold the dropped text.
    updateAccessibleName();
    QWidget::hideEvent(event);
}

void PictureBox::setPaintScale(qreal scale)
{
    m_paintScale = scale;
    update();
}

void PictureBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_back.isValid())
        painter.fillRect(rect(), m_back);
    // Clipped before scaling: at scale 0.5 a later clip would cover only half the box's width and
    // height.
    painter.setClipRect(rect());
    if (m_paintScale != 1)
        painter.scale(m_paintScale, m_paintScale);
    painter.setPen(palette().color(QPalette::WindowText));
    const bool onScreen = painter.device() == this;
    auto paintRuns = [&](const QVector<Run> &runs) {
        for (const Run &run : runs) {
            // Each run is one unwrapped line, laid out like a label.
            const LabelLayout layout = LabelLayout::compute(run.text, run.font, 0);
            paintLayout(painter, layout, run.font, run.origin, layout.lineCount);
        }
    };
    paintRuns(m_persistent);
    if (onScreen)
        paintRuns(m_transient);
}

} // namespace velmo::ui
