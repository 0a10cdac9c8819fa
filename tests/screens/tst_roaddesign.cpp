// What the menu, the pages and the profile show when they are created: the
// differences between the pages, the irregular parts of the profile, and the
// shipped texts fitting the labels that hold them.

#include "content.h"
#include "mainmenu.h"
#include "profile.h"
#include "questionpages.h"
#include "registry.h"
#include "scales.h"
#include "screen.h"
#include "screens.h"
#include "scripteddesktop.h"
#include "support.h"
#include "units.h"

#include <QtTest>

using namespace velmo;
using namespace velmo::ui;
using namespace velmo::screens;
using velmo::test::qs;

namespace
{

// Writes each UTF-16 unit as U+ and at least four upper-case hex digits, joined by blanks, so the
// ideographic space U+3000 and the plain space U+0020, which look alike in a failure message, can
// be told apart.
QString codePoints(const QString &text)
{
    QStringList out;
    for (QChar c : text)
        out << QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
    return out.join(QLatin1Char(' '));
}

} // namespace

// The registry is built in initEach and dropped in cleanupEach, and the tests reach their screens
// through screen(). Where a test has a _data function, QtTest runs it once for each row.
class TestRoadDesign : public velmo::test::TestCase
{
    Q_OBJECT

    velmo::test::ScriptedDesktop desktop;
    // Declared after desktop, so it is destroyed first: the desktop handed to the registry's
    // constructor outlives it.
    std::unique_ptr<ScreenRegistry> registry;

    // Dereferences registry, so call it only between initEach and cleanupEach.
    Screen &screen(const QString &name) { return registry->screen(name); }

  private:
    void initEach() override
    {
        registry = std::make_unique<ScreenRegistry>(desktop);
        registry->setWording(screens::productWording());
        // Only the menu, the question pages and the profile are defined here, not the reports and
        // explanations. A test that needs one of those has to define it first, as
        // everyScreenIsDefinedOnce does with a registry of its own.
        registry->define(mainMenuDefinition(screens::startTestAction()));
        for (int page = 1; page <= pageCount; ++page)
            registry->define(questionPageDefinition(page));
        registry->define(profileDefinition());
    }

    void cleanupEach() override { registry.reset(); }

  private slots:
    // QtTest runs this once before the first test function. Line counts, the widths of self-sizing
    // labels and the family names compared below all depend on the fonts.
    void initTestCase() { installFonts(); }

    // The tools and benchmarks walk this list, so a screen left out of it, or
    // listed twice, would go unmeasured or be counted twice.
    void everyScreenIsDefinedOnce()
    {
        ScreenRegistry all(desktop);
        defineAll(all);
        defineAll(all); // defining again replaces, it does not add
        const QStringList names = all.definedScreens();
        // Compared unsorted, so screenNames() must give the same names in the same order as the
        // registry.
        QCOMPARE(screenNames(), names);
        // Built from the page count and the scale table rather than from screenNames(), so a
        // screen missing from both the list and the definitions is still noticed.
        QStringList expected{"frmBunseki"};
        for (int page = 1; page <= pageCount; ++page)
            expected << QStringLiteral("frmKIVO%1").arg(page);
        expected << "frmSaiten";
        for (Scale scale : allScales())
            expected << qs(scaleInfo(scale).lowReport) << qs(scaleInfo(scale).highReport)
                     << qs(scaleInfo(scale).explanationScreen);
        // The menu, the profile and six pages make 8, and three screens for each of seven scales
        // make 21. A new page or scale changes this number.
        QCOMPARE(names.size(), 29);
        QCOMPARE(names.first(), QStringLiteral("frmBunseki"));
        // Only the menu's first place is fixed; the expected names are grouped by scale, so both
        // lists are sorted before comparing. Sorting keeps duplicates, so a name listed twice
        // still fails.
        QStringList sortedNames = names, sortedExpected = expected;
        sortedNames.sort();
        sortedExpected.sort();
        QCOMPARE(sortedNames, sortedExpected);
    }

    void pagesDifferOnlyWhereTheyShould_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QRect>("back"); // twips; empty: no back button
        QTest::addColumn<QString>("goCaption");
        QTest::addColumn<QRect>("go");
        QTest::addColumn<int>("item3OptionTop");
        QTest::addColumn<int>("item3LabelWidth");
        // Positions and sizes are x, y, width, height in twips. The back button ends at 8520 + 495
        // = 9015, which leaves 45 before the go button.
        const QRect back(8520, 120, 495, 375), go(9060, 120, 495, 375);
        // The null QRect stands for the missing back button. This is also the one page where the
        // options of item 3 sit at 480 instead of 420.
        QTest::newRow("1") << 1 << QRect() << ">" << go << 480 << 4755;
        QTest::newRow("2") << 2 << back << ">" << go << 420 << 4755;
        QTest::newRow("3") << 3 << back << ">" << go << 420 << 4755;
        QTest::newRow("4") << 4 << back << ">" << go << 420 << 4935;
        QTest::newRow("5") << 5 << back << ">" << go << 420 << 4755;
        // The longer caption needs a wider button, which grows to the left: 8640 + 915 = 9555, the
        // same right edge as 9060 + 495 on the other pages. The back button moves left to make
        // room.
        QTest::newRow("6") << 6 << QRect(8040, 120, 495, 375) << "回答終了"
                           << QRect(8640, 120, 915, 375) << 420 << 4755;
    }
    void pagesDifferOnlyWhereTheyShould()
    {
        QFETCH(int, page);
        QFETCH(QRect, back);
        QFETCH(QString, goCaption);
        QFETCH(QRect, go);
        QFETCH(int, item3OptionTop);
        QFETCH(int, item3LabelWidth);
        auto px = [](QRect t) { return twipsRect(t.x(), t.y(), t.width(), t.height()); };
        Screen &s = screen(questionPageName(page));

        QCOMPARE(s.windowTitle(), QStringLiteral("KIVO%1").arg(page));
        QVERIFY(!s.windowDesign().showInTaskbar);
        // U+FF10 is the full-width zero, so page 3 gives U+FF13, the full-width 3. The sum gives a
        // digit only up to page 9.
        QCOMPARE(s.label("Label1")->caption(),
                 QStringLiteral("KIVO（スポーツ情動プロフィールテスト）　") + QChar(0xFF10 + page));
        QCOMPARE(s.button("cmdGo")->text(), goCaption);
        QCOMPARE(s.button("cmdGo")->geometry(), px(go));
        // Looks for the button's absence as well as its presence: on page 1 the lookup has to come
        // back null.
        QCOMPARE(bool(s.button("cmdBak")), !back.isNull());
        if (!back.isNull()) {
            QCOMPARE(s.button("cmdBak")->text(), QStringLiteral("<"));
            QCOMPARE(s.button("cmdBak")->geometry(), px(back));
        }
        QCOMPARE(s.button("cmdMain")->text(), QStringLiteral("中止"));
        QCOMPARE(s.button("cmdMain")->geometry(), twipsRect(180, 120, 615, 435));

        // The header, over item 1 only, with its mixed gaps.
        QCOMPARE(s.label("Label2")->caption(),
                 QStringLiteral(
                     "ほとんど\u3000 しばしば\u3000\u3000時々\u3000\u3000 まれに   ほとんど無い"));
        LabelControl *header = s.label("Label2");
        // The layout's line count tells how many lines the caption needs, the visible count how
        // many the label shows. Both must be one, or the words would no longer stand in a row
        // above the options.
        QCOMPARE(header->textLayout().lineCount, 1);
        QCOMPARE(header->visibleLineCount(), 1);
        // The rectangle of no size serves only to convert a corner from twips to pixels; the same
        // form is used below for labels that size themselves.
        QCOMPARE(header->pos(), twipsRect(5520, 660, 0, 0).topLeft());
        QVERIFY(header->geometry().right() < s.clientSize().width());

        // Seven items to a page, in frames 1080 twips apart and 975 high, which leaves 105 between
        // them. The last one starts at 840 + 6 * 1080 = 7320.
        for (int k = 1; k <= 7; ++k) {
            const QString frameName = QStringLiteral("flmToi0%1").arg(k);
            auto *frame = qobject_cast<QGroupBox *>(s.control(frameName));
            QVERIFY(frame);
            QCOMPARE(frame->title(), QStringLiteral("問\u3000%1").arg(k));
            QCOMPARE(frame->geometry(), twipsRect(120, 840 + 1080 * (k - 1), 9495, 975));
            // The first item's label has a name of its own; items 2 to 7 are Label3(0) to
            // Label3(5), hence k - 2.
            QWidget *label = s.control(k == 1 ? QStringLiteral("lblIyoku1")
                                              : QStringLiteral("Label3(%1)").arg(k - 2));
            QCOMPARE(label->parentWidget(), frame);
            QCOMPARE(label->geometry(), twipsRect(240, 300, k == 3 ? item3LabelWidth : 4755, 555));
            const int top = k == 3 ? item3OptionTop : 420;
            // Left edges of the five options: items 1 to 4 use the first row, 750 apart, and items
            // 5 to 7 the second, 735 apart. Both end at 8640. The comparison k > 4 serves as the
            // row index, 0 or 1.
            const int lefts[2][5] = {{5640, 6390, 7140, 7890, 8640},
                                     {5700, 6435, 7170, 7905, 8640}};
            for (int i = 1; i <= 5; ++i) {
                OptionButton *o = s.option(qPrintable(QStringLiteral("optToi0%1").arg(k)), i);
                QVERIFY(o);
                QCOMPARE(o->parentWidget(), frame);
                // The options carry no text of their own, and a page just created has no answer
                // chosen.
                QVERIFY(o->text().isEmpty() && !o->isChecked());
                QCOMPARE(o->geometry(), twipsRect(lefts[k > 4][i - 1], top, 255, 255));
            }
        }
    }

    // Every sentence of the questionnaire shows whole in its two-line label.
    void everyItemFitsItsLabel()
    {
        // The design's lengths, which fill each label about as much as it was
        // drawn for. Wording may stray from them by a few characters, so that no
        // line starts with a small kana or a full stop and no second line holds
        // a lone kana; five either way is under a quarter of a line (some 22
        // characters), and the line count below keeps every sentence within two.
        const int slack = 5;
        // One row for each page, one column for each item. Page 1 item 5 was drawn for 14
        // characters, so 9 to 19 pass.
        const int lengths[6][7] = {{38, 26, 34, 23, 14, 34, 23}, {23, 32, 19, 33, 13, 19, 40},
                                   {19, 20, 33, 30, 14, 19, 28}, {30, 32, 23, 20, 38, 43, 32},
                                   {28, 24, 33, 41, 32, 33, 30}, {35, 19, 31, 32, 24, 19, 35}};
        const QStringList items = content::lines(QStringLiteral(":/text/items.txt"));
        QCOMPARE(items.size(), 42);
        QSet<QString> distinct;
        int withoutFullStop = 0;
        for (int p = 1; p <= 6; ++p) {
            Screen &s = screen(questionPageName(p));
            for (int k = 1; k <= 7; ++k) {
                const QString where = QStringLiteral("page %1 item %2").arg(p).arg(k);
                LabelControl *label = s.label(k == 1 ? QStringLiteral("lblIyoku1")
                                                     : QStringLiteral("Label3(%1)").arg(k - 2));
                QVERIFY2(label, qPrintable(where));
                const QString sentence = label->caption();
                // The text file runs through the pages in order, seven lines to each: page 2 item
                // 3 is index 7 + 2 = 9.
                QCOMPARE(sentence, items.at((p - 1) * 7 + (k - 1)));
                QVERIFY2(std::abs(sentence.size() - lengths[p - 1][k - 1]) <= slack,
                         qPrintable(QStringLiteral("%1: %2 characters, drawn for %3")
                                        .arg(where)
                                        .arg(sentence.size())
                                        .arg(lengths[p - 1][k - 1])));
                // Adds one for each sentence without a closing full stop. The total is checked
                // after the loops, so adding or dropping a stop anywhere shows up there.
                withoutFullStop += !sentence.endsWith(QStringLiteral("。"));
                distinct.insert(sentence);
                QVERIFY2(label->textLayout().lineCount <= 2, qPrintable(where + ": " + sentence));
                // A sentence may need two lines, but each line it needs must also be visible;
                // fewer visible lines mean the label cuts it off.
                QVERIFY2(label->visibleLineCount() == label->textLayout().lineCount,
                         qPrintable(where + ": " + sentence));
            }
        }
        QCOMPARE(withoutFullStop, 1);
        // The set drops repeats, so a sentence pasted in twice makes it smaller than 42.
        QCOMPARE(distinct.size(), 42);
    }

    // The introduction is broken for its labels: each shows its one line whole.
    void introductionFitsLineByLine()
    {
        Screen &menu = screen(QStringLiteral("frmBunseki"));
        const QStringList intro = content::lines(QStringLiteral(":/text/intro.txt"));
        QCOMPARE(intro.size(), 21);
        // Labels 0 to 20 hold the introduction, one line of the file each. They start 300 twips
        // apart and are 255 high, so the last ends at 6600 + 255 = 6855, above the source note at
        // 6960.
        for (int n = 0; n <= 20; ++n) {
            LabelControl *line = menu.label(QStringLiteral("lblKossi(%1)").arg(n));
            QVERIFY(line);
            QCOMPARE(line->caption(), intro.at(n));
            QCOMPARE(line->geometry(), twipsRect(480, 600 + 300 * n, n == 20 ? 9015 : 8775, 255));
            QVERIFY2(line->textLayout().lineCount == 1 && line->visibleLineCount() == 1,
                     qPrintable(QStringLiteral("line %1 wraps: %2").arg(n).arg(intro.at(n))));
            QCOMPARE(line->font().family(), QStringLiteral("IPAPMincho"));
        }
        // Index 21 belongs to the same group of labels but takes its text from another file. It
        // sizes itself, so its corner and its right edge are checked instead of a full rectangle.
        LabelControl *source = menu.label(QStringLiteral("lblKossi(21)"));
        QCOMPARE(source->caption(), content::text(QStringLiteral(":/text/source.txt")));
        QVERIFY(source->autoSize());
        QCOMPARE(source->pos(), twipsRect(1440, 6960, 0, 0).topLeft());
        QVERIFY(source->geometry().right() < menu.clientSize().width());
        // The heading grows to its caption and stays clear of the introduction.
        LabelControl *heading = menu.label(QStringLiteral("lblHyoudai"));
        // bottom() is the last pixel row inside the heading, so this allows it to reach at most
        // two rows into the first line's label.
        QVERIFY(heading->geometry().bottom() < menu.control("lblKossi(0)")->y() + 2);
    }

    // The values a careless copy gets wrong: faces and styles, the trust row set
    // 60 twips higher, the axis numbers beside their rules.
    void irregularDesignValues_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QRect>("twips");  // for a line: X1, Y1, X2, Y2
        QTest::addColumn<QString>("font"); // family size b i u; empty for lines
        const QString menu = "frmBunseki", profile = "frmSaiten";
        // A size of 0, 0 marks a label that sizes itself; only its corner is compared.
        QTest::newRow("heading") << menu << "lblHyoudai" << QRect(2520, 180, 0, 0)
                                 << "IPAPMincho 18 b i -";
        QTest::newRow("caption of the trait buttons")
            << menu << "lblKoumoku" << QRect(420, 7500, 1575, 315) << "IPAPMincho 12 b - -";
        QTest::newRow("start") << menu << "cmdVelmo" << QRect(7080, 7500, 1515, 795)
                               << "IPAPGothic 12 - - -";
        QTest::newRow("end") << menu << "Command1" << QRect(8760, 7500, 435, 795)
                             << "IPAPGothic 9 - - -";
        QTest::newRow("sensitivity button")
            << menu << "cmdbinnkan" << QRect(5400, 7500, 1515, 315) << "IPAPGothic 9 - - -";
        QTest::newRow("responsibility button")
            << menu << "cmdSekinin" << QRect(3780, 7980, 1515, 315) << "IPAPGothic 9 - - -";
        QTest::newRow("profile heading")
            << profile << "Label1" << QRect(120, 120, 0, 0) << "IPAPMincho 14.25 b - -";
        QTest::newRow("your score")
            << profile << "Label3" << QRect(900, 600, 0, 0) << "IPAPGothic 12 - - u";
        QTest::newRow("drive score")
            << profile << "lblIyoku" << QRect(660, 1380, 435, 315) << "IPAPGothic 15.75 b - -";
        QTest::newRow("trust score")
            << profile << "lblSinrai" << QRect(660, 5160, 435, 315) << "IPAPGothic 15.75 b - -";
        // The indexes do not follow the order on screen: Label4(5) stands above Label4(4). The two
        // names are 1020 twips apart, though the rules step by 960 (720 to 5520 in five steps),
        // because the trust row sits 60 higher.
        QTest::newRow("trust name")
            << profile << "Label4(5)" << QRect(1440, 5220, 0, 0) << "IPAPMincho 12 b - -";
        QTest::newRow("responsibility name")
            << profile << "Label4(4)" << QRect(1440, 6240, 0, 0) << "IPAPMincho 12 b - -";
        // The line runs from right to left, X1 1200 to X2 480. Its ends are compared in order, so
        // swapping them fails even though it would look the same.
        QTest::newRow("trust underline")
            << profile << "Line3(2)" << QRect(1200, 5460, 480, 5460) << "";
        QTest::newRow("sensitivity underline")
            << profile << "Line3(3)" << QRect(1200, 3600, 480, 3600) << "";
        QTest::newRow("top border") << profile << "Line1(0)" << QRect(9360, 720, 3360, 720) << "";
        QTest::newRow("trust rule") << profile << "Line1(5)" << QRect(9360, 5520, 3360, 5520) << "";
        QTest::newRow("score 30 rule")
            << profile << "Line2(0)" << QRect(9360, 720, 9360, 8400) << "";
        QTest::newRow("score 5 rule")
            << profile << "Line2(1)" << QRect(3360, 720, 3360, 8400) << "";
        QTest::newRow("axis 5") << profile << "Label2(0)" << QRect(3360, 480, 0, 0)
                                << "IPAPGothic 9 - - -";
        // Scores 5 to 30 span 3360 to 9360, or 240 twips a point, so 10 falls at 4560 and its
        // number starts 60 to the left. The number 30 is shifted likewise, but 5 starts right at
        // its rule.
        QTest::newRow("axis 10") << profile << "Label2(1)" << QRect(4500, 480, 0, 0)
                                 << "IPAPGothic 9 - - -";
        QTest::newRow("axis 30") << profile << "Label2(5)" << QRect(9300, 480, 0, 0)
                                 << "IPAPGothic 9 - - -";
        QTest::newRow("print") << profile << "cmdPrint" << QRect(420, 7920, 1155, 495)
                               << "IPAPGothic 9 - - -";
        QTest::newRow("report") << profile << "cmdHoukoku" << QRect(1680, 7920, 1155, 495)
                                << "IPAPGothic 9 - - -";
    }
    void irregularDesignValues()
    {
        QFETCH(QString, screen);
        QFETCH(QString, control);
        QFETCH(QRect, twips);
        QFETCH(QString, font);
        // The fetched string named screen hides the member function, hence this->.
        QWidget *w = this->screen(screen).control(control);
        QVERIFY(w);
        if (auto *line = qobject_cast<LineControl *>(w)) {
            // For a line the rectangle's width and height carry X2 and Y2, not a size. They are
            // converted without rounding to whole pixels, and the test returns before the font
            // check, since a line's font column is empty.
            const QLineF want(twipsToPxF(twips.x()), twipsToPxF(twips.y()),
                              twipsToPxF(twips.width()), twipsToPxF(twips.height()));
            QCOMPARE(line->line(), want);
            return;
        }
        // Labels that size themselves keep their corner; the rest their whole rectangle.
        auto *label = qobject_cast<LabelControl *>(w);
        if (label && label->autoSize())
            QCOMPARE(w->pos(), twipsRect(twips.x(), twips.y(), 0, 0).topLeft());
        else
            QCOMPARE(w->geometry(), twipsRect(twips.x(), twips.y(), twips.width(), twips.height()));
        const QFont f = w->font();
        // Builds the same form as the font column, with a dash for each style that is off: a bold
        // 14.25 point face ends in "14.25 b - -". One comparison then covers the whole font.
        const QString actual = QStringLiteral("%1 %2 %3 %4 %5")
                                   .arg(f.family())
                                   .arg(f.pointSizeF())
                                   .arg(f.bold() ? "b" : "-")
                                   .arg(f.italic() ? "i" : "-")
                                   .arg(f.underline() ? "u" : "-");
        QCOMPARE(actual, font);
    }

    // The padded scale names, character by character, and the score labels empty
    // in the design until Load fills them.
    void profileNamesAndEmptyScores()
    {
        const std::pair<const char *, const char *> names[] = {
            {"Label4(0)", "U+610F U+3000 U+3000 U+0020 U+0020 U+3000 U+6B32"},
            {"Label4(1)", "U+78BA U+0020 U+0020 U+0020 U+3000 U+0020 U+3000 U+4FE1"},
            {"Label4(2)", "U+654F U+3000 U+0020 U+611F U+0020 U+3000 U+3055"},
            {"Label4(3)", "U+7DCA U+5F35 U+306E U+5236 U+5FA1"},
            {"Label4(4)", "U+500B U+4EBA U+7684 U+8CAC U+4EFB"},
            {"Label4(5)", "U+4FE1 U+3000 U+0020 U+3000 U+0020 U+3000 U+983C"},
            {"Label4(6)", "U+81EA U+0020 U+5DF1 U+0020 U+7DF4 U+0020 U+78E8"},
        };
        // Read from the design itself rather than from a created screen, so the captions are seen
        // before Load can change them.
        const ScreenDesign design = profileDesign();
        // Gives the code points of the first control with that name. For a missing one it returns
        // a message that can match no expected list, so the failure names the control.
        auto caption = [&](const char *name) {
            for (const ControlDesign &c : design.controls)
                if (controlObjectName(c.name, c.index) == QLatin1String(name))
                    return codePoints(QString::fromUtf8(c.caption));
            return QStringLiteral("no control ") + QLatin1String(name);
        };
        for (const auto &[name, points] : names)
            QCOMPARE(caption(name), QString::fromLatin1(points));
        QCOMPARE(caption("Label3"),
                 QStringLiteral("U+0020 U+3042 U+306A U+305F U+306E U+5F97 U+70B9 U+0020"));
        int scoreLabels = 0;
        // The prefix alone picks the score labels, so any control added to the profile with a name
        // starting in lbl must meet the same conditions and changes the count.
        for (const ControlDesign &c : design.controls)
            if (QByteArray(c.name).startsWith("lbl")) {
                QVERIFY2(QByteArray(c.caption).isEmpty() && c.alignment == 1 && !c.autoSize,
                         c.name);
                ++scoreLabels;
            }
        // Without this count the loop would also pass if no control matched the prefix.
        QCOMPARE(scoreLabels, 7);
    }
};

// Supplies main(). The moc output is included after it because the Q_OBJECT class is defined in a
// source file, not in a header.
QTEST_MAIN(TestRoadDesign)
#include "tst_roaddesign.moc"
