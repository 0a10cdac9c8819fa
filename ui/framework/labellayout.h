#pragma once

// Character-by-character line layout for labels and picture boxes.
// Qt's own wrapping hangs trailing white space (U+3000 counts as space) past the
// edge and applies kinsoku; the designs count on neither, so we place every
// grapheme cluster ourselves, one em per line.

#include <QFont>
#include <QPointF>
#include <QString>
#include <QVector>

namespace velmo::ui
{

struct PlacedText {
    QString text;   // one grapheme cluster
    QPointF origin; // top-left of its cell, in pixels
    int line = 0;
};

struct LabelLayout {
    QVector<PlacedText> glyphs;
    int lineCount = 0;
    qreal lineHeight = 0;
    QVector<qreal> lineWidths;

    // Breaks `text` to `width` pixels (width <= 0: never wrap). A line holds at
    // least one cluster; "\n" (or CR LF) forces a break.
    static LabelLayout compute(const QString &text, const QFont &font, qreal width);

    qreal naturalWidth() const;
    // Lines that fit entirely within `height`.
    int visibleLines(qreal height) const;
    // Shift each line right so that it ends at `width`.
    void alignRight(qreal width);
    // Centres the words of the first line (runs between white space) on
    // `centres`, in order. A word that would cross `right` ends there instead.
    // Where that leaves less than half of `gap` between a word's ink, in
    // `font`, and the ink of the word before, the word moves right until `gap`
    // pixels are clear.
    void centreWords(const QVector<qreal> &centres, qreal gap, qreal right, const QFont &font);
};

} // namespace velmo::ui
