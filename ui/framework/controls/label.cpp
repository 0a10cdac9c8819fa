// The label, and the painting of laid-out text.

#include "label.h"

#include "../units.h"
#include "common.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPaintEngine>
#include <QPainter>
#include <QRawFont>

#include <algorithm>
#include <cmath>

namespace velmo::ui
{

void paintLayout(QPainter &painter, const LabelLayout &layout, const QFont &font, QPointF origin,
                 int visibleLines)
{
    const QFontMetricsF metrics(font);
    // Qt gives the IPA faces 1.1 em of ascent + descent; the designs count one em
    // per line, so the baseline keeps the face's ascent share within that em.
    const qreal full = metrics.ascent() + metrics.descent();
    const qreal baseline = full > 0 ? layout.lineHeight * metrics.ascent() / full : 0;
    painter.setFont(font);
    // On screen the characters go out as one glyph run at the layout's positions:
    // drawText would shape each one again and have FreeType hint it once more for
    // an advance the layout already has. Everything else takes drawText: other
    // engines (a picture, for the printed page, records runs as outlines rather
    // than text), decorations (a run draws one line across all lines), and a
    // character the face lacks (drawText finds it in a fallback face).
    const bool decorated = font.underline() || font.strikeOut() || font.overline();
    const bool raster =
        painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Raster;
    const bool asRun = !decorated && raster;
    // On pixels each character starts on a whole device pixel, as a classic
    // desktop draws text: otherwise the raster engine renders a glyph again for
    // every quarter-pixel offset it appears at (a seventh of the start-up).
    // A window drawn smaller than its design scales the layout as a whole.
    const qreal pixel =
        raster && !painter.worldTransform().isScaling() ? painter.device()->devicePixelRatioF() : 0;
    const QRawFont raw = asRun ? QRawFont::fromFont(font) : QRawFont();
    QList<quint32> indexes;
    QList<QPointF> positions;
    for (const PlacedText &g : layout.glyphs) {
        if (g.line >= visibleLines)
            break;
        if (g.text == QChar(0x3000) || g.text == QLatin1String(" "))
            continue;
        QPointF at = origin + g.origin + QPointF(0, baseline);
        if (pixel > 0)
            at.rx() = std::round(at.x() * pixel) / pixel;
        quint32 index = 0;
        int count = 1;
        if (raw.isValid() && g.text.size() == 1 &&
            raw.glyphIndexesForChars(g.text.constData(), 1, &index, &count) && index != 0) {
            indexes.append(index);
            positions.append(at);
            continue;
        }
        painter.drawText(at, g.text);
    }
    if (!indexes.isEmpty()) {
        QGlyphRun run;
        run.setRawFont(raw);
        run.setGlyphIndexes(indexes);
        run.setPositions(positions);
        painter.drawGlyphRun(QPointF(0, 0), run);
    }
}

LabelControl::LabelControl(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LabelControl::setCaption(const QString &caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    relayout();
    // A screen reader hears of a change it can see; a window being built is
    // read whole when it shows.
    if (isVisible() && accessibleName().isEmpty()) {
        QAccessibleEvent changed(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
}

void LabelControl::setAutoSize(bool on)
{
    m_autoSize = on;
    relayout();
}

void LabelControl::setAlignment(int alignment)
{
    m_alignment = alignment;
    relayout();
}

void LabelControl::setBackColor(const QColor &color)
{
    m_back = color;
    update();
}

void LabelControl::setForeColor(const QColor &color)
{
    m_fore = color;
    update();
}

void LabelControl::setLayoutSize(qreal width, qreal height)
{
    m_layoutWidth = width;
    m_layoutHeight = height;
    relayout();
}

void LabelControl::setWordCentres(const QVector<qreal> &centres)
{
    m_wordCentres = centres;
    relayout();
}

int LabelControl::visibleLineCount() const
{
    const qreal height = m_layoutHeight > 0 ? m_layoutHeight : this->height() / m_paintScale;
    return m_layout.visibleLines(height + 1e-6);
}

void LabelControl::setPaintScale(qreal scale)
{
    if (scale == m_paintScale)
        return;
    m_paintScale = scale;
    relayout();
}

void LabelControl::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        relayout();
    QWidget::changeEvent(event);
}

void LabelControl::relayout()
{
    if (m_autoSize) {
        // Grows to its caption: one line per hard break, nothing wraps.
        m_layout = LabelLayout::compute(m_caption, font(), 0);
        const qreal natural = m_layout.naturalWidth();
        const qreal tall = std::max(1, m_layout.lineCount) * m_layout.lineHeight;
        m_layoutWidth = std::ceil(natural);
        m_layoutHeight = std::ceil(tall);
        if (m_paintScale == 1)
            resize(int(m_layoutWidth), int(m_layoutHeight));
        else
            resize(int(std::ceil(natural * m_paintScale)), int(std::ceil(tall * m_paintScale)));
    } else if (!m_wordCentres.isEmpty()) {
        // Column words: measured in this face, whatever its widths, never wrapped.
        // At least a full-width space of paper parts two words, or a wide word
        // beside a narrow one (まれに ほとんど無い) reads as one phrase.
        m_layout = LabelLayout::compute(m_caption, font(), 0);
        const qreal width = m_layoutWidth > 0 ? m_layoutWidth : this->width() / m_paintScale;
        m_layout.centreWords(m_wordCentres, m_layout.lineHeight, width, font());
    } else {
        const qreal width = m_layoutWidth > 0 ? m_layoutWidth : this->width() / m_paintScale;
        m_layout = LabelLayout::compute(m_caption, font(), width);
        if (m_alignment == 1)
            m_layout.alignRight(width);
    }
    update();
}

void LabelControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_back.isValid())
        painter.fillRect(rect(), m_back);
    painter.setPen(m_fore.isValid() ? m_fore : palette().color(QPalette::WindowText));
    painter.setClipRect(rect());
    // The layout is the design's; a window drawn smaller draws it smaller.
    if (m_paintScale != 1) {
        painter.save();
        painter.scale(m_paintScale, m_paintScale);
    }
    paintLayout(painter, m_layout, font(), QPointF(0, 0), visibleLineCount());
    if (m_paintScale != 1)
        painter.restore();
    // The ring shows where a keyboard reader is; a printed page has no focus.
    if (hasFocus() && painter.paintEngine()->type() != QPaintEngine::Picture) {
        painter.setClipping(false);
        paintFocusRing(painter, *this);
    }
}

void LabelControl::setReadingStop(ReadingStop stop)
{
    m_readingStop = stop;
    setFocusPolicy(stop == ReadingStop::None ? Qt::NoFocus : Qt::TabFocus);
}

void LabelControl::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void LabelControl::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

} // namespace velmo::ui
