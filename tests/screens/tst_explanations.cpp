/*
 * Checks the explanation screens: their layout, the way back to the menu, and what printing does.
 * Rows come from allScales(), so the table-driven tests run once per scale. initEach() builds a
 * fresh scripted desktop and registry for a test; shown() then loads or raises a screen. Screens
 * are compared by address, since an explanation that is left stays loaded behind the menu.
 */
#include "results_fixture.h"
#include "support.h"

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

void addExplanationRows()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("lines");
    // Ordered by scaleNumber(), which counts from 1: the scale numbered 2 expects 14 lines. A
    // further scale needs its own entry here, or the index runs past the end.
    const int counts[] = {8, 14, 7, 5, 8, 12, 9};
    for (Scale scale : allScales()) {
        const ScaleInfo &info = scaleInfo(scale);
        QTest::newRow(info.explanationScreen.c_str())
            << qs(info.explanationScreen) << qs(info.name) << counts[scaleNumber(scale) - 1];
    }
}

// Counts from index 0 and stops at the first index without a label, so the labels must be numbered
// without a gap: with 0, 1 and 3 present the result is 2.
int lineLabels(const Screen &s)
{
    int n = 0;
    while (s.control("lblKossi", n))
        ++n;
    return n;
}

} // namespace

class TestExplanations : public velmo::test::TestCase
{
    Q_OBJECT
    std::unique_ptr<velmo::test::ScriptedDesktop> desktop;
    std::unique_ptr<ScreenRegistry> registry;

    Screen &shown(const QString &name)
    {
        registry->show(name);
        return *registry->loaded(name);
    }

  private:
    void initEach() override
    {
        desktop = std::make_unique<velmo::test::ScriptedDesktop>();
        registry = results::makeRegistry(*desktop);
    }

    void cleanupEach() override
    {
        // The registry was built on a reference to the desktop, so it goes first; settle() works
        // off pending events while the desktop still exists.
        registry.reset();
        settle();
        desktop.reset();
    }

  private slots:
    void initTestCase() { installFonts(); }

    void layoutFollowsTheCommonRules_data() { addExplanationRows(); }
    void layoutFollowsTheCommonRules()
    {
        QFETCH(QString, screen);
        QFETCH(QString, title);
        QFETCH(int, lines);
        Screen &s = registry->screen(screen);
        QCOMPARE(s.size(), QSize(651, 573)); // the menu's size, 9765 x 8595 twips
        QCOMPARE(s.windowTitle(), title);
        QCOMPARE(s.label("lblHyoudai")->caption(), title);
        QCOMPARE(s.label("lblHyoudai")->y(), 28); // 420 twips
        QCOMPARE(lineLabels(s), lines);
        for (int n = 0; n < lines; ++n) {
            LabelControl *line = s.label(QStringLiteral("lblKossi(%1)").arg(n));
            QCOMPARE(line->y(), 60 + 20 * n); // 900 + 300 n twips
            QCOMPARE(line->size(), QSize(585, 17));
            QCOMPARE(line->visibleLineCount(), 1);
        }
        QWidget *lastLine = s.control("lblKossi", lines - 1);
        auto *image = qobject_cast<ImageControl *>(s.control("Image1"));
        QVERIFY(image && !image->image().isNull());
        QCOMPARE(image->size(), image->image().size());
        // bottom() is the last row inside a rectangle. With 14 lines the last one stands at 60 +
        // 20 * 13 = 320 and ends on row 336, so the picture may start at 337.
        QVERIFY(image->y() > lastLine->geometry().bottom());
        QWidget *print = s.control("cmdPrint");
        QWidget *back = s.control("cmdGoBak");
        QVERIFY(print->y() > image->geometry().bottom());
        QCOMPARE(back->pos(), print->pos() + QPoint(116, 0)); // 1740 twips to the right
        QCOMPARE(print->size(), QSize(97, 37));
        QCOMPARE(s.tabOrder(), (QList<QWidget *>{back, print}));
    }

    // Shown once, kept: "戻る" brings the menu back, the trait button the same instance.
    void roundTripKeepsTheInstance_data() { addExplanationRows(); }
    void roundTripKeepsTheInstance()
    {
        QFETCH(QString, screen);
        QSignalSpy loads(registry.get(), &ScreenRegistry::loadedScreen);
        Screen &menu = shown("frmBunseki");
        QPointer<Screen> s = &shown(screen);
        QTRY_COMPARE(QApplication::activeWindow(), s.data());
        QCOMPARE(QApplication::focusWidget(), s->control("cmdGoBak"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(front(*registry), QStringLiteral("frmBunseki"));
        QTRY_COMPARE(QApplication::activeWindow(), &menu);
        // A screen due for deletion would be gone after this and the QPointer null, so the next
        // check tells a screen left behind the menu from a closed one.
        settle();
        QVERIFY(s && registry->loaded(screen) == s);

        QCOMPARE(&shown(screen), s.data());
        QTRY_COMPARE(QApplication::activeWindow(), s.data());
        QTest::mouseClick(s->control("cmdGoBak"), Qt::LeftButton);
        QCOMPARE(front(*registry), QStringLiteral("frmBunseki"));
        QCOMPARE(loads.count(), 2); // the menu and the explanation, once each
    }

    void explanationsStackBehindTheMenu()
    {
        shown("frmBunseki");
        for (const char *name : {"frmSinrai", "frmIyoku", "frmRenma", "frmSinrai"}) {
            shown(name);
            registry->loaded(name)->button("cmdGoBak")->click();
        }
        // After the first three visits the order is Sinrai, Iyoku, Renma, menu. The second visit
        // to Sinrai lifts it out of the bottom place, and its "戻る" puts the menu above it again.
        QCOMPARE(registry->stackingOrder(),
                 (QStringList{"frmIyoku", "frmRenma", "frmSinrai", "frmBunseki"}));
    }

    // Hide "印刷", hide "戻る", print, show both, then the menu comes to the front.
    void printBringsTheMenuBack_data() { addExplanationRows(); }
    void printBringsTheMenuBack()
    {
        QFETCH(QString, screen);
        Screen &menu = shown("frmBunseki");
        Screen &s = shown(screen);
        QTRY_COMPARE(QApplication::activeWindow(), &s);
        // Installed once the screen is up, so the Show events of its first appearance stay out of
        // the log.
        results::VisibilityLog visibility(s, {"cmdPrint", "cmdGoBak"});
        // Queued ahead of the click, because the failure message is raised and answered while the
        // click is still being handled.
        desktop->answer(velmo::test::ScriptedDesktop::Reply::Acknowledge);
        QTest::mouseClick(s.control("cmdPrint"), Qt::LeftButton);
        QCOMPARE(visibility.entries,
                 (QStringList{"hide cmdPrint", "hide cmdGoBak", "show cmdPrint", "show cmdGoBak"}));
        QCOMPARE(desktop->told().size(), 1); // no print server here
        QCOMPARE(front(*registry), QStringLiteral("frmBunseki"));
        QTRY_COMPARE(QApplication::activeWindow(), &menu);
        QCOMPARE(registry->loaded(screen), &s);

        // Chosen again, the same screen with both buttons.
        QCOMPARE(&shown(screen), &s);
        QVERIFY(s.control("cmdPrint")->isVisible() && s.control("cmdGoBak")->isVisible());
    }
};

QTEST_MAIN(TestExplanations)
#include "tst_explanations.moc"
