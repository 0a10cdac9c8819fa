/*
 * Checks the report screens: layout, pictures, the order in which a plan stacks them, focus,
 * closing and printing. Row names come from reportScreens(), and expected values from the scale
 * catalogue, the drive panels or figures written here. Totals live in mjBunseki, outside the
 * registry, so initEach() resets them as well as building a new desktop and registry. "確認" unloads
 * a report, unlike "戻る" on an explanation; tests therefore hold a QPointer and call settle()
 * before checking that an instance is gone or still there.
 */
#include "results_fixture.h"
#include "support.h"

#include "scoring.h"
#include "units.h"

#include <QPointer>
#include <QSignalSpy>

using namespace velmo;
using namespace velmo::ui;
using results::front;
using results::settle;

namespace
{

using velmo::test::qs;

// Keeps the order of the table, which theCatalogueNamesEveryReport() compares along with the
// names.
QStringList allReports()
{
    QStringList names;
    for (const screens::ReportScreen &s : screens::reportScreens())
        names << QString::fromUtf8(s.name);
    return names;
}

// Returns a reference into the table itself, not a copy. An unknown name is a mistake in the test,
// and qFatal() ends the program there, so no value has to be returned after the loop.
const screens::ReportScreen &reportRow(const QString &name)
{
    for (const screens::ReportScreen &s : screens::reportScreens())
        if (name == QString::fromUtf8(s.name))
            return s;
    qFatal("no report %s", qPrintable(name));
}

// Runs drawn into the picture boxes of a screen, over all its boxes.
int drawnRuns(const Screen &screen)
{
    int runs = 0;
    for (QWidget *w : screen.controls())
        if (auto *box = qobject_cast<PictureBox *>(w))
            runs += box->persistentRuns().size();
    return runs;
}

// The number of runs drawnRuns() should find on a freshly loaded screen. Blank lines move the text
// down but leave no run, so a block of "a", an empty line and "b" counts 2. A report without
// panels gives 0, which lets plannedAgain() treat static and drive reports alike.
int nonEmptyBlockLines(const QString &screen)
{
    int lines = 0;
    for (const screens::DrivePanel &p : screens::drivePanels())
        if (screen == QString::fromUtf8(p.screen))
            for (const QString &line : screens::blockText(p.block).split(QStringLiteral("\r\n")))
                lines += line.isEmpty() ? 0 : 1;
    return lines;
}

// Headings are recognised by these exact captions. A heading worded differently would drop out of
// the spacing checks, and the layout test would take it for a body if its label does not size
// itself.
const QStringList headingCaptions = {QStringLiteral("代表的コメント"),
                                     QStringLiteral("共通する挙動"), QStringLiteral("状況の処理")};

void addReportRows()
{
    QTest::addColumn<QString>("report");
    for (const QString &name : allReports())
        QTest::newRow(qPrintable(name)) << name;
}

// The rectangle of a control's ink, in the window's coordinates.
QRect inkRect(QWidget *w)
{
    // Each dark pixel widens the rectangle by union; a control without ink leaves it empty. Image
    // pixels are taken as widget pixels, which holds at a device pixel ratio of 1. The shift by
    // pos() at the end makes rectangles of sibling controls comparable.
    const QImage image = w->grab().toImage();
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 160)
                ink |= QRect(x, y, 1, 1);
    return ink.translated(w->pos());
}

} // namespace

class TestReports : public velmo::test::TestCase
{
    Q_OBJECT
    std::unique_ptr<velmo::test::ScriptedDesktop> desktop;
    // Declared after the desktop, so it is also destroyed before it when the test object itself
    // goes.
    std::unique_ptr<ScreenRegistry> registry;

    Screen &shown(const QString &name)
    {
        registry->show(name);
        // loaded() gives null for a screen that is not there; stopping with its name says more
        // than a crash on the dereference.
        Screen *s = registry->loaded(name);
        if (!s)
            qFatal("%s did not load", qPrintable(name));
        return *s;
    }

  private:
    void initEach() override
    {
        mjBunseki::resetTotals();
        desktop = std::make_unique<velmo::test::ScriptedDesktop>();
        registry = results::makeRegistry(*desktop);
    }

    void cleanupEach() override
    {
        // The registry refers to the desktop and must go first. settle() in between lets pending
        // deletions finish while the desktop is still alive.
        registry.reset();
        settle();
        desktop.reset();
    }

  private slots:
    void initTestCase() { installFonts(); }

    void theCatalogueNamesEveryReport()
    {
        QStringList fromCatalogue;
        for (Scale scale : allScales())
            fromCatalogue << qs(scaleInfo(scale).lowReport) << qs(scaleInfo(scale).highReport);
        // Compared as lists, so order counts too: the report table must run scale by scale as
        // allScales() does, the low report before the high one.
        QCOMPARE(allReports(), fromCatalogue);
    }

    // The design rules that every report keeps, checked on the built windows.
    void layoutFollowsTheCommonRules_data() { addReportRows(); }
    void layoutFollowsTheCommonRules()
    {
        QFETCH(QString, report);
        const screens::ReportScreen &row = reportRow(report);
        const ScaleInfo &info = scaleInfo(row.scale);
        Screen &s = registry->screen(report);

        QCOMPARE(s.size(), QSize(1016, 741)); // 15240 x 11115 twips
        QCOMPARE(s.windowTitle(),
                 qs(info.reportTitle) + QStringLiteral("－") + qs(bandCaption(row.band)));
        QCOMPARE(s.label("lblHyoudai")->caption(), qs(info.reportTitle));
        // The caption comes in two forms: one label holding band and type name together, or
        // Label1(0) for the band and Label1(1) for the type name. In the first form the type name
        // is whatever follows bandHead.
        LabelControl *bandLabel = s.label("Label1") ? s.label("Label1") : s.label("Label1(0)");
        QVERIFY(bandLabel);
        const QString bandHead = row.band == Band::Low ? QStringLiteral("■低得点（5～10点）－")
                                                       : QStringLiteral("■高得点（25～30点）－");
        QVERIFY(bandLabel->caption().startsWith(bandHead));
        const QString typeName = s.label("Label1(1)") ? s.label("Label1(1)")->caption()
                                                      : bandLabel->caption().mid(bandHead.size());
        QVERIFY(!typeName.isEmpty());

        // One pass sorts the controls for the checks below. Labels and picture boxes all count as
        // texts; of these, a label with a known caption is a heading, and a label of fixed size or
        // a picture box is a body. A self-sizing label such as a caption may be neither, and then
        // only has to keep clear of other text. Images are left out, as they may overlap a label.
        QList<QWidget *> headings, bodies, texts;
        for (QWidget *w : s.controls()) {
            QVERIFY2(s.rect().contains(w->geometry()), qPrintable(w->objectName()));
            if (auto *label = qobject_cast<LabelControl *>(w)) {
                texts << w;
                if (headingCaptions.contains(label->caption()))
                    headings << w;
                else if (!label->autoSize())
                    bodies << w;
            } else if (qobject_cast<PictureBox *>(w)) {
                texts << w;
                bodies << w;
            }
        }
        // Text never stands on text; pictures may lie over a label's empty foot.
        // The two parts of a split band caption are checked by their ink below.
        for (int i = 0; i < texts.size(); ++i)
            for (int j = i + 1; j < texts.size(); ++j)
                if (!(texts[i] == bandLabel && texts[j] == s.control("Label1(1)")))
                    QVERIFY2(!texts[i]->geometry().intersects(texts[j]->geometry()),
                             qPrintable(texts[i]->objectName() + " / " + texts[j]->objectName()));
        // Bodies start in one of the two columns.
        for (QWidget *b : bodies) {
            // The columns stand 500 pixels apart, and each allows 4 pixels either way around 20 or
            // 520.
            const int left = b->x();
            QVERIFY2((left >= 16 && left <= 24) || (left >= 516 && left <= 524),
                     qPrintable(b->objectName()));
        }
        // Each heading stands 360 twips above its body, flush with it or up to 120
        // twips to the right.
        for (QWidget *h : headings) {
            // Picks the topmost body that starts lower than the heading and lies 0 to 8 pixels to
            // its left (120 / 15 = 8). For a heading at x 524, a body at 520 qualifies with an
            // offset of 4, while one at 20 belongs to the other column with 504. The distance must
            // then be 360 / 15 = 24 pixels.
            QWidget *below = nullptr;
            for (QWidget *b : bodies)
                if (b->y() > h->y() && h->x() - b->x() >= 0 && h->x() - b->x() <= 8 &&
                    (!below || b->y() < below->y()))
                    below = b;
            QVERIFY2(below, qPrintable(h->objectName()));
            QCOMPARE(below->y() - h->y(), 24);
        }
        // Pictures at their own pixel size.
        for (QWidget *w : s.controls())
            if (auto *image = qobject_cast<ImageControl *>(w)) {
                // Needed ahead of the size check: a null image has size 0 x 0, and a collapsed
                // control would match it.
                QVERIFY(!image->image().isNull());
                QCOMPARE(image->size(), image->image().size());
            }
        // Keyboard: the two buttons only, "印刷" first.
        QCOMPARE(s.tabOrder(), (QList<QWidget *>{s.control("cmdPrint"), s.control("cmdKakunin")}));
    }

    void kakusinHighCommentsStandUnderTheirHeading()
    {
        Screen &s = registry->screen("frmKakusinHigh");
        LabelControl *heading = s.label("Label3");
        LabelControl *comments = s.label("Label4");
        QCOMPARE(comments->y(), heading->y() + 24);       // 360 twips
        // bottom() is the last row inside the label, so adding 1 gives y plus height: 10995 / 15 =
        // 733, which leaves 8 of the window's 741 rows free.
        QCOMPARE(comments->geometry().bottom() + 1, 733); // 10995 twips, as designed
        QVERIFY(!comments->geometry().intersects(heading->geometry()));
        // Equal counts mean that no laid-out line is cut off at the foot of the label.
        QCOMPARE(comments->visibleLineCount(), comments->textLayout().lineCount);
    }

    // The stand-in face sets the band part a few pixels wider than its design
    // width, so its box reaches under the type name; their ink must not meet.
    // (At the design's 5340 twips the dash touched the 「.)
    void splitBandCaptionReadsAsOne()
    {
        Screen &s = registry->screen("frmSekininHigh");
        QWidget *bandPart = s.control("Label1(0)");
        QWidget *typeName = s.control("Label1(1)");
        // Finds the first and last column holding a dark pixel, in window coordinates. One such
        // pixel settles a column, hence the break. Without any ink both results are x - 1, and the
        // strict comparison of first and last below rejects that.
        auto inkColumns = [](QWidget *w) {
            const QImage image = w->grab().toImage();
            int first = -1, last = -1;
            for (int x = 0; x < image.width(); ++x)
                for (int y = 0; y < image.height(); ++y)
                    if (qGray(image.pixel(x, y)) < 160) {
                        if (first < 0)
                            first = x;
                        last = x;
                        break;
                    }
            return std::pair{w->x() + first, w->x() + last};
        };
        const auto [bandFirst, bandLast] = inkColumns(bandPart);
        const auto [nameFirst, nameLast] = inkColumns(typeName);
        QVERIFY(bandFirst < bandLast && nameFirst < nameLast);
        // Ink ending in column 300 allows the name to start at 302, with 301 blank; a start at 301
        // fails although the two do not overlap.
        QVERIFY2(bandLast + 1 < nameFirst, // a blank column between them
                 qPrintable(QStringLiteral("%1 reaches %2").arg(bandLast).arg(nameFirst)));
        // Smaller and 60 twips lower, sharing the line.
        QCOMPARE(typeName->y() - bandPart->y(), 4);
        QVERIFY(static_cast<LabelControl *>(typeName)->font().pointSizeF() <
                static_cast<LabelControl *>(bandPart)->font().pointSizeF());
    }

    // A heading beside the band caption, on its line, reads as the caption's
    // last words unless a wide gap parts them: a gap of one full-width space
    // reads as the space between two words, so half as much again is asked.
    void bandCaptionStandsApartFromTheHeadings_data() { addReportRows(); }
    void bandCaptionStandsApartFromTheHeadings()
    {
        QFETCH(QString, report);
        Screen &s = registry->screen(report);
        QRect band;
        qreal em = 0;
        for (const char *name : {"Label1", "Label1(0)", "Label1(1)"})
            if (LabelControl *part = s.label(name)) {
                // Covers both caption forms: the ink of all parts present is joined into one
                // rectangle, and the largest font among them sets the em the gap is measured by.
                band |= inkRect(part);
                em = std::max(em, QFontInfo(part->font()).pixelSize() * 1.0);
            }
        QVERIFY(!band.isEmpty());
        for (QWidget *w : s.controls()) {
            auto *label = qobject_cast<LabelControl *>(w);
            if (!label || !headingCaptions.contains(label->caption()))
                continue;
            const QRect heading = inkRect(label);
            if (heading.bottom() < band.top() || heading.top() > band.bottom())
                continue; // not on the caption's line
            // Counts the blank columns between the two, as right() is still inside the caption.
            // With ink ending at 400 and a heading starting at 431 the gap is 30, just enough for
            // an em of 20 pixels. A heading that starts left of the caption's end gives a negative
            // gap and fails as well.
            const int gap = heading.left() - band.right() - 1;
            QVERIFY2(gap >= 1.5 * em,
                     qPrintable(QStringLiteral("%1 px from %2").arg(gap).arg(label->caption())));
        }
    }

    void onlyTwoReportsShareAPicture()
    {
        QMap<QString, QImage> pictures;
        for (const QString &name : allReports()) {
            Screen &s = registry->screen(name);
            for (QWidget *w : s.controls())
                if (auto *image = qobject_cast<ImageControl *>(w))
                    pictures.insert(name + "." + w->objectName(), image->image());
        }
        // Checked first, so that a picture missing from a screen cannot pass as one that is merely
        // not shared.
        QCOMPARE(pictures.size(), 13);
        // QMap iterates in key order and b starts after a, so each pair is met once and with the
        // smaller key first. That makes the expected text fixed: frmKintyouHigh sorts before
        // frmRenmaHigh. The images are compared by content.
        QStringList shared;
        for (auto a = pictures.cbegin(); a != pictures.cend(); ++a)
            for (auto b = std::next(a); b != pictures.cend(); ++b)
                if (a.value() == b.value())
                    shared << a.key() + " = " + b.key();
        QCOMPARE(shared, QStringList{"frmKintyouHigh.Image2 = frmRenmaHigh.Image1"});
    }

    // The profile shows the plan in order; "確認" then closes the front report,
    // one at a time, until the menu is in front again.
    void planStacksAndConfirmClosesOneByOne_data()
    {
        // One total per scale, in the order of allScales(). The plan runs the other way, from the
        // last scale to the first, so the report of the first scale ends up in front.
        QTest::addColumn<QList<int>>("totals");
        QTest::addColumn<QStringList>("expected"); // in showing order, the last in front
        // 27 calls for the high report of the first scale, 8 and 6 for the low reports of the
        // second and the last; the four totals of 15 call for none.
        QTest::newRow("drive report over two lows")
            << QList<int>{27, 8, 15, 15, 15, 15, 6}
            << QStringList{"frmRenmaLow", "frmKakusinLow", "frmIyokuHigh"};
        // 10 and 25 are the inner limits that still bring a report; 11 and 24 just miss them.
        QTest::newRow("band edges")
            << QList<int>{10, 11, 24, 25, 15, 30, 6}
            << QStringList{"frmRenmaLow", "frmSekininHigh", "frmKintyouHigh", "frmIyokuLow"};
        QTest::newRow("all low") << QList<int>{6, 6, 6, 6, 6, 6, 6}
                                 << QStringList{"frmRenmaLow",   "frmSekininLow", "frmSinraiLow",
                                                "frmKintyouLow", "frmBinkanLow",  "frmKakusinLow",
                                                "frmIyokuLow"};
        QTest::newRow("all high") << QList<int>{30, 30, 30, 30, 30, 30, 30}
                                  << QStringList{"frmRenmaHigh",  "frmSekininHigh",
                                                 "frmSinraiHigh", "frmKintyouHigh",
                                                 "frmBinkanHigh", "frmKakusinHigh",
                                                 "frmIyokuHigh"};
        // With an empty plan the menu stands alone, and the closing loop below has nothing to do.
        QTest::newRow("all middle") << QList<int>{11, 24, 15, 15, 15, 15, 15} << QStringList{};
    }
    void planStacksAndConfirmClosesOneByOne()
    {
        QFETCH(QList<int>, totals);
        QFETCH(QStringList, expected);
        // The totals must be in place before PlanReports() is called, since the plan is worked out
        // from them.
        for (int i = 0; i < scaleCount; ++i)
            mjBunseki::setTotal(allScales()[std::size_t(i)], std::int16_t(totals[i]));
        QStringList plan;
        for (std::string_view name : PlanReports())
            plan << qs(name);
        QCOMPARE(plan, expected);

        Screen &menu = shown("frmBunseki");
        for (const QString &name : plan)
            shown(name);
        QCOMPARE(registry->stackingOrder(), QStringList{"frmBunseki"} + plan);

        // last() needs a non-empty list, and the "all middle" row has none.
        if (!plan.isEmpty())
            QTRY_COMPARE(QApplication::activeWindow(), registry->loaded(plan.last()));
        QStringList open = plan;
        while (!open.isEmpty()) {
            const QString top = open.takeLast();
            Screen &report = *registry->loaded(top);
            // QPointers to the reports that should stay. If closing the front one also destroyed
            // or rebuilt another, the address held here would no longer match what the registry
            // returns.
            QMap<QString, QPointer<Screen>> others;
            for (const QString &name : open)
                others.insert(name, registry->loaded(name));
            report.button("cmdKakunin")->click();
            QVERIFY(!registry->isLoaded(top));
            QCOMPARE(registry->stackingOrder(), QStringList{"frmBunseki"} + open);
            // The registry forgets a closed report at once, but its object may live until pending
            // events are handled. The others are compared after that point, when a wrongly deleted
            // one would show.
            settle();
            for (auto it = others.cbegin(); it != others.cend(); ++it)
                QCOMPARE(registry->loaded(it.key()), it.value().data());
        }
        QCOMPARE(front(*registry), QStringLiteral("frmBunseki"));
        QVERIFY(menu.isVisible());
        // Showing and closing reports must leave the totals as they were set.
        for (int i = 0; i < scaleCount; ++i)
            QCOMPARE(int(mjBunseki::total(allScales()[std::size_t(i)])), totals[i]);
    }

    // A report still open only comes to the front; one closed opens fresh, and a
    // drive report draws its panels once into each instance.
    void plannedAgain_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("other");
        QTest::newRow("drive low") << "frmIyokuLow"
                                   << "frmRenmaHigh";
        QTest::newRow("drive high") << "frmIyokuHigh"
                                    << "frmKakusinLow";
        QTest::newRow("static") << "frmBinkanHigh"
                                << "frmIyokuHigh";
    }
    void plannedAgain()
    {
        QFETCH(QString, report);
        QFETCH(QString, other);
        // Attached before the first screen, so the counts below include the menu: menu, report and
        // other make 3. Raising the open report adds nothing, and opening it afresh after "確認"
        // makes 4.
        QSignalSpy loads(registry.get(), &ScreenRegistry::loadedScreen);
        shown("frmBunseki");
        QPointer<Screen> first = &shown(report);
        const int drawn = nonEmptyBlockLines(report);
        QCOMPARE(drawnRuns(*first), drawn);

        shown(other);
        QCOMPARE(&shown(report), first.data());
        QCOMPARE(front(*registry), report);
        QCOMPARE(loads.count(), 3);
        QCOMPARE(drawnRuns(*first), drawn);

        first->button("cmdKakunin")->click();
        QVERIFY(registry->isLoaded(other));
        QCOMPARE(front(*registry), other);
        settle();
        // The QPointer turns null only when the object is really deleted, so the screen opened
        // next is a new instance and not the old one shown again.
        QVERIFY(!first);

        Screen &second = shown(report);
        QCOMPARE(loads.count(), 4);
        // The same count as at first: 0 would mean the new instance was left undrawn, twice as
        // many that it was drawn again.
        QCOMPARE(drawnRuns(second), drawn);
        QCOMPARE(front(*registry), report);
    }

    void focusStartsOnPrint_data() { addReportRows(); }
    void focusStartsOnPrint()
    {
        QFETCH(QString, report);
        shown("frmBunseki");
        Screen &s = shown(report);
        // Focus is application-wide and follows the active window, so it can be read only once the
        // report has become active.
        QTRY_COMPARE(QApplication::activeWindow(), &s);
        QCOMPARE(QApplication::focusWidget(), s.control("cmdPrint"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), s.control("cmdKakunin"));
        // Then the title, where a screen reader reads the whole report.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // The title takes focus although tabOrder() lists just the two buttons. Space on it must
        // do nothing, which the next check shows by the report still being in front.
        QCOMPARE(QApplication::focusWidget(), s.control("lblHyoudai"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(front(*registry), report);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), s.control("cmdPrint"));
        // From "印刷" two steps back pass the title and reach "確認", where Space closes the report.
        // This walks the ring in the other direction from the Tab presses above.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(!registry->isLoaded(report));
        QCOMPARE(front(*registry), QStringLiteral("frmBunseki"));
    }

    // Hide "印刷", hide "確認", print, show both; the report stays in front.
    void printLeavesTheReportInFront_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<int>("key"); // 0: a mouse click
        QTest::newRow("drive high, click") << "frmIyokuHigh" << 0;
        QTest::newRow("drive low, Enter") << "frmIyokuLow" << int(Qt::Key_Return);
        QTest::newRow("split caption, Space") << "frmSekininHigh" << int(Qt::Key_Space);
        QTest::newRow("two pictures, click") << "frmKintyouHigh" << 0;
    }
    void printLeavesTheReportInFront()
    {
        QFETCH(QString, report);
        QFETCH(int, key);
        shown("frmBunseki");
        Screen &s = shown(report);
        QTRY_COMPARE(QApplication::activeWindow(), &s);
        QWidget *print = s.control("cmdPrint");
        QWidget *confirm = s.control("cmdKakunin");
        // Hiding and showing must put the buttons back exactly where they were, so their places
        // are noted before the first print.
        const QRect printPlace = print->geometry(), confirmPlace = confirm->geometry();
        const int drawn = drawnRuns(s);
        QCOMPARE(QApplication::focusWidget(), print);

        results::VisibilityLog visibility(s, {"cmdPrint", "cmdKakunin"});
        // The second round prints from the same window, to show that the first left nothing
        // behind. It uses the mouse in all rows; the row's key applies to the first round.
        for (int round = 1; round <= 2; ++round) {
            // The log is emptied for each round, whereas told() keeps growing, which is why its
            // size is compared with the round number.
            visibility.entries.clear();
            // An answer is queued for each print, ahead of the press, because the message appears
            // while the press is being handled.
            desktop->answer(velmo::test::ScriptedDesktop::Reply::Acknowledge);
            if (key && round == 1)
                QTest::keyClick(print, Qt::Key(key));
            else
                QTest::mouseClick(print, Qt::LeftButton);
            QCOMPARE(visibility.entries, (QStringList{"hide cmdPrint", "hide cmdKakunin",
                                                      "show cmdPrint", "show cmdKakunin"}));
            // No print server here: the failure is told once per print.
            QCOMPARE(desktop->told().size(), round);
            QVERIFY(desktop->told().last().startsWith(QStringLiteral("印刷できませんでした")));
            QVERIFY(print->isVisible() && confirm->isVisible());
            QCOMPARE(print->geometry(), printPlace);
            QCOMPARE(confirm->geometry(), confirmPlace);
            QCOMPARE(registry->loaded(report), &s);
            QCOMPARE(front(*registry), report);
            // Printing must not draw the panels again into the boxes, which would add to the runs.
            QCOMPARE(drawnRuns(s), drawn);
        }
        QVERIFY(s.isVisible());
        // Its buttons work as before.
        QTest::mouseClick(confirm, Qt::LeftButton);
        QVERIFY(!registry->isLoaded(report));
    }
};

QTEST_MAIN(TestReports)
#include "tst_reports.moc"
