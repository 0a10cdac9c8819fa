/*
 * Checks how a caption becomes lines and then pixels. LabelLayout::compute breaks a text at a
 * given width into placed glyphs, and the tests fold these back into strings or compare their
 * positions. LabelControl is then tested on top of that layout, for the lines it shows, its
 * automatic size and its right alignment. At the end paintLayout is compared pixel by pixel with a
 * plain drawing of the same glyphs. The expected numbers rest on the installed fonts and on 96
 * dots per inch, so the fonts are installed before any test runs.
 */
#include "controls.h"
#include "labellayout.h"
#include "support.h"
#include "units.h"

#include <QApplication>
#include <QPainter>
#include <QtTest>

#include <cmath>

using namespace velmo::ui;

namespace
{
const QChar ideo(0x3000);
// At 12 points one such character is 16 pixels wide, so a count of them is also a width: 30 of
// them take 480 pixels.
QString fw(int n, QChar c = QChar(0x3042))
{
    return QString(n, c);
} // あ…

// Lines as strings, to compare whole layouts at once.
QStringList linesOf(const LabelLayout &layout)
{
    // The list starts with one empty string per line, so a line without glyphs still shows up in a
    // comparison. Each glyph's line must be below lineCount, as it is used as the index.
    QStringList lines(layout.lineCount);
    for (const PlacedText &g : layout.glyphs)
        lines[g.line] += g.text;
    return lines;
}
} // namespace

class TestLabelLayout : public velmo::test::TestCase
{
    Q_OBJECT
  private slots:
    void initTestCase() { installFonts(); }

    void facesAreTheInstalledStandIns_data()
    {
        QTest::addColumn<QString>("face");
        QTest::addColumn<QString>("family");
        QTest::newRow("p-mincho") << "ＭＳ Ｐ明朝"
                                  << "IPAPMincho";
        QTest::newRow("mincho") << "ＭＳ 明朝"
                                << "IPAMincho";
        QTest::newRow("p-gothic") << "ＭＳ Ｐゴシック"
                                  << "IPAPGothic";
    }
    void facesAreTheInstalledStandIns()
    {
        QFETCH(QString, face);
        QFETCH(QString, family);
        // The font description takes a plain char pointer, so the bytes are kept in a named array
        // that outlives the call.
        const QByteArray utf8 = face.toUtf8();
        const QFont font = designFont({utf8.constData(), 12});
        QCOMPARE(QFontInfo(font).family(), family);
        // 12 points at 96 dots per inch are 12 × 96 / 72 = 16 pixels.
        QCOMPARE(emPixels(font), 16.0);
        // Through the substitution too, for fonts named by the design face.
        QCOMPARE(QFontInfo(QFont(face)).family(), family);
        QCOMPARE(QFontInfo(QApplication::font()).family(), QStringLiteral("IPAPGothic"));
    }

    void unitsAndColours()
    {
        QCOMPARE(logicalDpi(), 96.0);
        // An inch has 1440 twips, so at 96 dots per inch one pixel is 15 twips: 9765 / 15 = 651.
        // The other sizes in this test divide the same way.
        QCOMPARE(twipsToPx(9765), 651);
        QCOMPARE(twipsToPxF(7215), 481.0);
        QCOMPARE(twipsRect(120, 840, 9495, 975), QRect(8, 56, 633, 65));
        // The two colours are set in a palette made here, so the result does not depend on the
        // theme of the desktop that runs the test.
        QPalette palette;
        palette.setColor(QPalette::Active, QPalette::HighlightedText, Qt::white);
        palette.setColor(QPalette::Active, QPalette::WindowText, Qt::black);
        QCOMPARE(resolveColor(sysHighlightText, palette), QColor(Qt::white));
        QCOMPARE(resolveColor(sysWindowText, palette), QColor(Qt::black));
        // A plain colour keeps red in its lowest byte: 0x0800FF has FF for red, 00 for green and
        // 08 for blue.
        QCOMPARE(resolveColor(0x0800FF, palette), QColor(255, 0, 8));
    }

    void breaks_data()
    {
        QTest::addColumn<QString>("face");
        QTest::addColumn<double>("widthTwips");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");

        const QString mincho = QStringLiteral("ＭＳ 明朝");
        // 7215 twips are 481 pixels. Thirty characters take 480, and the 31st would need 496.
        QTest::newRow("30 full-width fit a 7215 line")
            << mincho << 7215.0 << fw(31) << QStringList{fw(30), fw(1)};
        // 7275 twips are 485 pixels, still short of the 496 that 31 characters need.
        QTest::newRow("7275 holds 30 too")
            << mincho << 7275.0 << fw(31) << QStringList{fw(30), fw(1)};
        // The five spaces fill the line to exactly 30 cells. The sixth is not swallowed at the
        // break but opens the next line.
        QTest::newRow("fill ending at the line end")
            << mincho << 7215.0 << fw(25) + QString(5, ideo) + ideo + fw(3)
            << QStringList{fw(25) + QString(5, ideo), ideo + fw(3)};
        // Only one of the three spaces fits as the 30th cell, and the other two are carried over
        // whole.
        QTest::newRow("ideographic space never merged")
            << mincho << 7215.0 << fw(29) + QString(3, ideo) + fw(1)
            << QStringList{fw(29) + ideo, QString(2, ideo) + fw(1)};
        QTest::newRow("no kinsoku: punctuation may start a line")
            << mincho << 7215.0 << fw(30) + QStringLiteral("。」")
            << QStringList{fw(30), QStringLiteral("。」")};
        // 100 twips are under 7 pixels. A line takes at least one character even when it does not
        // fit, otherwise the breaking could not move on.
        QTest::newRow("narrower than one character")
            << mincho << 100.0 << fw(3) << QStringList{fw(1), fw(1), fw(1)};
        // The carriage return and line feed together make one break, with no empty line between
        // them.
        QTest::newRow("hard line break") << mincho << 7215.0 << QStringLiteral("あ\r\nい")
                                         << QStringList{QStringLiteral("あ"), QStringLiteral("い")};
        // 240 twips are 16 pixels, room for one character. Each of these is two QChars long, so a
        // break counted in QChars would cut it in half.
        QTest::newRow("surrogate pair stays whole")
            << mincho << 240.0 << QStringLiteral("𠮷𠮷")
            << QStringList{QStringLiteral("𠮷"), QStringLiteral("𠮷")};
        QTest::newRow("empty") << mincho << 7215.0 << QString() << QStringList{};
    }
    void breaks()
    {
        QFETCH(QString, face);
        QFETCH(double, widthTwips);
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        const QByteArray utf8 = face.toUtf8();
        const LabelLayout layout = LabelLayout::compute(text, designFont({utf8.constData(), 12}),
                                                        twipsToPxF(int(widthTwips)));
        QCOMPARE(linesOf(layout), lines);
        // This holds for the empty row too: a layout with no lines still reports the height of
        // one.
        QCOMPARE(layout.lineHeight, 16.0);
        for (const PlacedText &g : layout.glyphs)
            QCOMPARE(g.origin.y(), g.line * 16.0);
    }

    void twentyEightAtTwelveAndThreeQuarterPoints()
    {
        // 12.75 points are 17 pixels, so 28 characters take 476 of the 481 pixels and a 29th would
        // need 493.
        const QFont font = designFont({"ＭＳ 明朝", 12.75});
        const LabelLayout layout = LabelLayout::compute(fw(29), font, twipsToPxF(7215));
        QCOMPARE(linesOf(layout), (QStringList{fw(28), fw(1)}));
        QCOMPARE(layout.lineHeight, 17.0);
    }

    void labelShowsOnlyWholeLinesAndKeepsSpaces()
    {
        QWidget window;
        LabelControl label(&window);
        label.setFont(designFont({"ＭＳ 明朝", 12}));
        // 555 twips are 37 pixels: two lines of 16 fit, and the 5 pixels left over must not show a
        // slice of the third.
        label.setGeometry(twipsRect(0, 0, 7215, 555)); // two lines and a bit
        label.setLayoutSize(twipsToPxF(7215), twipsToPxF(555));
        // One space and 89 characters make 90 cells, which is three full lines of 30.
        const QString text = ideo + fw(29) + fw(60);
        label.setCaption(text);
        QCOMPARE(label.caption(), text); // never trimmed
        QCOMPARE(label.textLayout().lineCount, 3);
        QCOMPARE(label.visibleLineCount(), 2);

        // The leading ideographic space is a blank cell: the text starts one em in.
        window.resize(600, 100);
        window.show();
        QImage shot = label.grab().toImage();
        // Looks only at the 16 pixel rows of the first line, from column `from` up to but not
        // including `to`. Pixels of middle grey or lighter are not counted, so the faint edge of a
        // smoothed glyph is no ink.
        auto inkInColumns = [&](int from, int to) {
            for (int x = from; x < to; ++x)
                for (int y = 0; y < 16; ++y)
                    if (qGray(shot.pixel(x, y)) < 128)
                        return true;
            return false;
        };
        QVERIFY(!inkInColumns(0, 16));
        QVERIFY(inkInColumns(16, 32));
        // Nothing below the second line.
        for (int y = 33; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                QVERIFY(qGray(shot.pixel(x, y)) >= 128);
    }

    void autoSizeAndRightAlignment()
    {
        LabelControl grow;
        grow.setFont(designFont({"ＭＳ 明朝", 12}));
        grow.setAutoSize(true);
        grow.setCaption(fw(5));
        // Five characters of 16 pixels in one line give 80 by 16. No geometry was set, so the size
        // comes from the caption alone.
        QCOMPARE(grow.size(), QSize(80, 16));

        LabelControl right;
        right.setFont(designFont({"ＭＳ Ｐゴシック", 15.75, true}));
        // 435 twips are 29 pixels, the right edge that the last digit has to end on.
        right.setGeometry(twipsRect(0, 0, 435, 315));
        right.setLayoutSize(twipsToPxF(435), twipsToPxF(315));
        right.setAlignment(1);
        right.setCaption(QStringLiteral("18"));
        const auto &layout = right.textLayout();
        QCOMPARE(layout.glyphs.size(), 2);
        // Measured as the layout measures, by the design advances: a platform
        // whose default hinting rounds them (FreeType on Windows) gives others.
        QFont unhinted = right.font();
        unhinted.setHintingPreference(QFont::PreferNoHinting);
        QCOMPARE(layout.glyphs.last().origin.x() +
                     QFontMetricsF(unhinted).horizontalAdvance(QStringLiteral("8")),
                 twipsToPxF(435));
    }
    // The screen draws a label's characters as one glyph run, each starting on a
    // whole pixel; it must put the same pixels down as drawing each character on
    // its own there,
    // including synthetic bold and italic, underlines, a character the face
    // lacks (a fallback face draws it) and one outside the basic plane.
    void paintsAsEachCharacterOnItsOwn_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("face");
        QTest::addColumn<double>("points");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<bool>("underline");
        const QString mixed = QStringLiteral("試合の前の晩、ABC 123。ぐっすり眠れる。");
        QTest::newRow("proportional mincho")
            << mixed << "ＭＳ Ｐ明朝" << 12.0 << false << false << false;
        QTest::newRow("gothic, small")
            << mixed << "ＭＳ Ｐゴシック" << 9.0 << false << false << false;
        QTest::newRow("bold italic") << mixed << "ＭＳ Ｐ明朝" << 18.0 << true << true << false;
        QTest::newRow("underlined") << mixed << "ＭＳ Ｐゴシック" << 12.0 << false << false << true;
        QTest::newRow("missing from the face")
            << QStringLiteral("ꙮ字ꙮ") << "ＭＳ 明朝" << 12.0 << false << false << false;
        QTest::newRow("outside the basic plane")
            << QStringLiteral("𠮷野家") << "ＭＳ 明朝" << 12.0 << false << false << false;
    }
    void paintsAsEachCharacterOnItsOwn()
    {
        QFETCH(QString, text);
        QFETCH(QString, face);
        QFETCH(double, points);
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        QFETCH(bool, underline);
        const QByteArray faceName = face.toUtf8();
        const QFont font = designFont({faceName.constData(), points, bold, italic, underline});
        QString twoLines = text;
        // The text is repeated until it wraps at 200 pixels, so the short rows test a second line
        // as well. A row's text must not be empty, because the loop would then never reach two
        // lines.
        while (LabelLayout::compute(twoLines, font, 200).lineCount < 2)
            twoLines += text;
        const LabelLayout layout = LabelLayout::compute(twoLines, font, 200);

        auto blank = [&] {
            QImage image(240, int(layout.lineCount * layout.lineHeight) + 8,
                         QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            return image;
        };
        QImage ours = blank();
        {
            QPainter painter(&ours);
            // The start at x = 3.5 is deliberately between two pixels, so both drawings have to
            // round: a glyph at 16 lands at 19.5 and goes to 20.
            paintLayout(painter, layout, font, QPointF(3.5, 2), layout.lineCount);
        }
        QImage reference = blank();
        {
            QPainter painter(&reference);
            painter.setFont(font);
            const QFontMetricsF metrics(font);
            // A glyph's origin is the top of its line, while drawText wants the baseline. The line
            // height is shared out by ascent and descent: with 16 in all, an ascent of 14 and a
            // descent of 2 put the baseline 14 down.
            const qreal baseline =
                layout.lineHeight * metrics.ascent() / (metrics.ascent() + metrics.descent());
            // Plain spaces are left out, so in the underlined row the reference has no underline
            // beneath them.
            for (const PlacedText &g : layout.glyphs)
                if (g.text != QLatin1String(" "))
                    painter.drawText(
                        QPointF(std::round(3.5 + g.origin.x()), 2 + baseline + g.origin.y()),
                        g.text);
        }
        // Two empty pictures would also be equal, so this first makes sure that something was
        // drawn.
        QVERIFY(ours != blank());
        QCOMPARE(ours, reference);
    }
};

QTEST_MAIN(TestLabelLayout)
#include "tst_labellayout.moc"
