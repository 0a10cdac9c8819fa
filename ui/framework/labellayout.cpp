// Our own line layout of a caption: one grapheme at a time, one em per line.

#include "labellayout.h"

#include "units.h"

#include <QFontMetricsF>
#include <QHash>
#include <QTextBoundaryFinder>

#include <cmath>

namespace velmo::ui
{
namespace
{
// Guards against advances that sum to a hair over the width (30 ems in 30 ems).
constexpr qreal epsilon = 1e-3;
} // namespace

LabelLayout LabelLayout::compute(const QString &text, const QFont &font, qreal width)
{
    LabelLayout layout;
    layout.lineHeight = emPixels(font);
    // Advances are the design advances: light hinting (the desktop default) uses
    // them too, so the numbers are the same, but an unhinted font measures without
    // FreeType hinting every glyph once here and again to draw it. It also keeps
    // line breaks the same whatever hinting a desktop asks for.
    QFont measured = font;
    measured.setHintingPreference(QFont::PreferNoHinting);
    const QFontMetricsF metrics(measured);
    QHash<char16_t, qreal> advances;
    layout.glyphs.reserve(text.size());

    qreal x = 0;
    int line = 0;
    bool lineHasGlyph = false;
    layout.lineWidths.append(0);

    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = finder.toNextBoundary();
        if (end < 0)
            end = text.size();
        const QString cluster = text.mid(start, end - start);
        start = end;

        if (cluster == QLatin1String("\n") || cluster == QLatin1String("\r\n") ||
            cluster == QLatin1String("\r")) {
            ++line;
            x = 0;
            lineHasGlyph = false;
            layout.lineWidths.append(0);
            continue;
        }
        // A one-unit cluster needs no shaping: its advance comes straight from the
        // font's character map, far cheaper than laying out a string, and a text
        // repeats most of its characters, so each is asked for once.
        qreal advance = 0;
        if (cluster.size() == 1) {
            const char16_t unit = cluster.at(0).unicode();
            const auto known = advances.constFind(unit);
            advance = known != advances.cend()
                          ? *known
                          : *advances.insert(unit, metrics.horizontalAdvance(cluster.at(0)));
        } else {
            advance = metrics.horizontalAdvance(cluster);
        }
        if (width > 0 && lineHasGlyph && x + advance > width + epsilon) {
            ++line;
            x = 0;
            layout.lineWidths.append(0);
        }
        layout.glyphs.append({cluster, QPointF(x, line * layout.lineHeight), line});
        x += advance;
        lineHasGlyph = true;
        layout.lineWidths[line] = x;
    }
    layout.lineCount = text.isEmpty() ? 0 : line + 1;
    return layout;
}

qreal LabelLayout::naturalWidth() const
{
    qreal widest = 0;
    for (qreal w : lineWidths)
        widest = std::max(widest, w);
    return widest;
}

int LabelLayout::visibleLines(qreal height) const
{
    if (lineHeight <= 0)
        return 0;
    return std::min(lineCount, int(std::floor((height + epsilon) / lineHeight)));
}

void LabelLayout::alignRight(qreal width)
{
    for (PlacedText &g : glyphs)
        g.origin.rx() += width - lineWidths[g.line];
}

void LabelLayout::centreWords(const QVector<qreal> &centres, qreal gap, qreal right,
                              const QFont &font)
{
    QFont measured = font;
    measured.setHintingPreference(QFont::PreferNoHinting);
    const QFontMetricsF metrics(measured);
    qreal previousInk = -gap;
    qsizetype word = 0;
    for (qsizetype i = 0; i < glyphs.size() && glyphs[i].line == 0 && word < centres.size();) {
        if (glyphs[i].text.trimmed().isEmpty()) { // U+3000 counts as white space
            ++i;
            continue;
        }
        qsizetype end = i;
        QString text;
        while (end < glyphs.size() && glyphs[end].line == 0 &&
               !glyphs[end].text.trimmed().isEmpty())
            text += glyphs[end++].text;
        const qreal from = glyphs[i].origin.x();
        const qreal to = end < glyphs.size() && glyphs[end].line == 0 ? glyphs[end].origin.x()
                                                                      : lineWidths.value(0);
        // What the eye sees apart is ink, not advances: side bearings differ
        // from word to word. Words with some paper between them stay centred;
        // a word that centring brings closer moves on to a full gap.
        const QRectF ink = metrics.tightBoundingRect(text);
        qreal left = centres[word] - (to - from) / 2;
        left = std::min(left, right - (to - from));
        if (left + ink.left() < previousInk + gap / 2)
            left = std::max(left, previousInk + gap - ink.left());
        for (qsizetype k = i; k < end; ++k)
            glyphs[k].origin.rx() += left - from;
        previousInk = left + ink.right();
        i = end;
        ++word;
    }
}

} // namespace velmo::ui
