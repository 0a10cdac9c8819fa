// The registry and the front policy together against each window manager's
// habits (docs/window-managers.md), replayed by the scripted desktop: after
// every story the screen in front is the active window, what a screen does as
// it comes to the front ran once for each front, and the stacking is the
// program's. The real window managers prove these habits in tests/e2e.

#include "registry.h"
#include "screen.h"
#include "scripteddesktop.h"
#include "support.h"

#include <QMap>
#include <QtTest>

using namespace velmo::ui;
using velmo::test::ScriptedDesktop;

namespace
{

// Lays the buttons out in one row: each is 1200 twips wide and the next starts 1320 farther right,
// so the second begins at 1440 and a gap of 120 stays between them. The name serves as the caption
// too, and the tab order follows the order of the list.
ScreenDesign screenDesign(const char *caption, std::initializer_list<const char *> buttons)
{
    ScreenDesign d;
    d.window = {caption, 9765, 8595, false, false, sysHighlightText};
    int left = 120, tab = 0;
    for (const char *name : buttons) {
        d.controls.push_back({.kind = ControlKind::CommandButton,
                              .name = name,
                              .caption = name,
                              .left = left,
                              .top = 120,
                              .width = 1200,
                              .height = 375,
                              .tabIndex = tab++});
        left += 1320;
    }
    return d;
}

// M, the menu: Start shows the pages K3, K2, K1 in one handler (as テスト実行
// shows six), See shows E. A page's Back shows M; E's Close unloads it.
void defineScreens(ScreenRegistry &registry, QMap<QString, int> &activations)
{
    // One handler serves all five screens. It holds the map by reference, so the map must outlive
    // the registry. The first count creates the entry, so a screen whose Activate never ran is
    // missing from the map rather than listed with 0.
    auto counted = [&activations](ScreenRegistry &, Screen &s) { ++activations[s.name()]; };
    registry.define({.name = "M",
                     .design =
                         [] {
                             return screenDesign("M", {"Start", "See"});
                         },
                     .activate = counted,
                     .clicks = {{"Start",
                                 [](ScreenRegistry &r, Screen &) {
                                     // K1 comes last and so ends in front. The rows expect
                                     // Activate for K1 alone, although three pages are shown: only
                                     // the screen in front when the handler ends counts as a
                                     // front.
                                     for (const char *page : {"K3", "K2", "K1"})
                                         r.show(page);
                                 }},
                                {"See", [](ScreenRegistry &r, Screen &) { r.show("E"); }}}});
    // The design lambda copies the pointer, since the loop variable is gone by the time a design
    // may be asked for. The literals it points to live as long as the program.
    for (const char *page : {"K1", "K2", "K3"})
        registry.define({.name = page,
                         .design = [page] { return screenDesign(page, {"Back"}); },
                         .activate = counted,
                         .clicks = {{"Back", [](ScreenRegistry &r, Screen &) { r.show("M"); }}}});
    // Close unloads the very screen whose button is being clicked, so the stories also cover an
    // unload that starts inside that screen's own handler.
    registry.define(
        {.name = "E",
         .design = [] { return screenDesign("E", {"Close"}); },
         .activate = counted,
         .clicks = {{"Close", [](ScreenRegistry &r, Screen &s) { r.unload(s.name()); }}}});
}

// Turns a row's words into switches on the scripted desktop. An empty string leaves the default
// habits, and an unknown word aborts the run, so a misspelt habit cannot pass as a desktop without
// it.
ScriptedDesktop::Habits habitsOf(const QString &names)
{
    ScriptedDesktop::Habits h;
    // Empty parts are skipped because splitting an empty string would otherwise give one empty
    // word, which would end in qFatal.
    for (const QString &name : names.split(u' ', Qt::SkipEmptyParts)) {
        if (name == QLatin1String("late"))
            h.answersLate = true;
        else if (name == QLatin1String("refuses"))
            h.refusesRequests = true;
        else if (name == QLatin1String("echoes"))
            h.echoesRaises = true;
        else if (name == QLatin1String("below"))
            h.stacksNewBelowActive = true;
        else if (name == QLatin1String("fallback"))
            h.fallsBackOnCovered = true;
        else
            qFatal("no habit %s", qPrintable(name));
    }
    return h;
}

} // namespace

class TestHabits : public velmo::test::TestCase
{
    Q_OBJECT

  private slots:
    // Steps parted by ';':
    //   click S.B   the user clicks button B of screen S
    //   answer      the window manager answers the requests waiting
    //   pick S      the user picks S through a pager or the task bar
    //   focus S     the window manager focuses S without raising it
    void theFrontHasTheKeyboard_data()
    {
        QTest::addColumn<QString>("habits");
        QTest::addColumn<QString>("story");
        QTest::addColumn<QString>("active");      // the window manager's active window, or "none"
        QTest::addColumn<QString>("stack");       // the window manager's, bottom to top
        QTest::addColumn<QString>("activations"); // Activate, per screen: "E:1 M:2"

        // M's single activation comes from the show before the story begins. Every row's M count
        // includes it.
        QTest::newRow("any: Show puts a screen in front with the keyboard") << ""
                                                                            << "click M.See"
                                                                            << "E"
                                                                            << "M E"
                                                                            << "E:1 M:1";
        // M is in front first (M:1), See brings E (E:1), and Close returns the front to M (M:2).
        QTest::newRow("openbox: the next screen asked for before a window goes")
            << "fallback"
            << "click M.See; click E.Close"
            << "M"
            << "M"
            << "E:1 M:2";
        // The fronts in order are M, K1, M, E, M, which gives M:3. K2 and K3 stand in the stack
        // but not in the counts, as they were never the front left by a handler.
        QTest::newRow("openbox: the keyboard falls back on a covered screen, the front asked back")
            << "fallback late"
            << "click M.Start; answer; click K1.Back; answer; click M.See; answer; "
               "click E.Close; answer"
            << "M"
            << "K3 K2 K1 M"
            << "E:1 K1:1 M:3";
        // Nothing is answered until the last step. By then E has been in front, been unloaded and
        // been shown again, so E counts two and the answer must leave the new E active.
        QTest::newRow("openbox: a late answer for a screen no longer in front")
            << "late"
            << "click M.See; click E.Close; click M.See; answer"
            << "E"
            << "M E"
            << "E:2 M:2";
        // With every request refused no window becomes active, so the row expects "none", yet the
        // counts are the same as where the keyboard is granted.
        QTest::newRow("metacity, mutter: the keyboard refused, Activate still runs")
            << "refuses"
            << "click M.See; click E.Close"
            << "none"
            << "M"
            << "E:1 M:2";
        // Focus alone is no new front: M stays at 1, the stack is unchanged and E has the keyboard
        // again at the end.
        QTest::newRow("metacity, mutter: a covered screen focused, not raised")
            << ""
            << "click M.See; focus M"
            << "E"
            << "M E"
            << "E:1 M:1";
        QTest::newRow("metacity, mutter: a new window stacked below the active one")
            << "below"
            << "click M.See"
            << "E"
            << "M E"
            << "E:1 M:1";
        QTest::newRow("xfwm4: the program's own raises echoed after the front's answer")
            << "echoes"
            << "click M.Start"
            << "K1"
            << "M K3 K2 K1"
            << "K1:1 M:1";
        // A pick, unlike a bare focus, does make a new front: M moves to the top of the stack and
        // its Activate runs a second time.
        QTest::newRow("any: a pager's pick brings a covered screen to the front")
            << ""
            << "click M.See; pick M"
            << "M"
            << "E M"
            << "E:1 M:2";
        QTest::newRow("xfwm4: a pager's pick among the echoes' screens") << "echoes"
                                                                         << "click M.Start; pick K3"
                                                                         << "K3"
                                                                         << "M K2 K1 K3"
                                                                         << "K1:1 K3:1 M:1";
    }
    // Plays one story and then compares three views of the result: the desktop's active window and
    // stack, the registry's own order, and the number of times each Activate ran.
    void theFrontHasTheKeyboard()
    {
        QFETCH(QString, habits);
        QFETCH(QString, story);
        QFETCH(QString, active);
        QFETCH(QString, stack);
        QFETCH(QString, activations);
        ScriptedDesktop desktop;
        desktop.habits = habitsOf(habits);
        QMap<QString, int> ran;
        {
            // The registry lives in an inner block, so it is destroyed while the desktop and the
            // map it refers to still exist.
            ScreenRegistry registry(desktop);
            defineScreens(registry, ran);
            // M is shown and answered before the first step, so each story starts from a settled
            // front, even where the desktop answers late.
            registry.show("M");
            desktop.answerRequests();
            for (const QString &step : story.split(u';', Qt::SkipEmptyParts)) {
                // simplified() drops the blank left after each ';', so the verb is always w[0] and
                // its target, if the step has one, w[1].
                const QStringList w = step.simplified().split(u' ');
                if (w[0] == QLatin1String("click")) {
                    const QStringList target = w[1].split(u'.');
                    Screen *s = registry.loaded(target[0]);
                    // A story that clicks on a screen not loaded at that point fails here with the
                    // step's text, before the pointer is used.
                    QVERIFY2(s, qPrintable(step));
                    s->button(target[1])->click();
                } else if (w[0] == QLatin1String("answer")) {
                    desktop.answerRequests();
                } else if (w[0] == QLatin1String("pick")) {
                    desktop.pick(*registry.loaded(w[1]));
                } else if (w[0] == QLatin1String("focus")) {
                    desktop.focusWithoutRaising(*registry.loaded(w[1]));
                } else {
                    QFAIL(qPrintable("no step " + step));
                }
            }
            QWidget *now = desktop.activeWindow();
            QCOMPARE(now ? now->objectName() : QStringLiteral("none"), active);
            QCOMPARE(desktop.stackingNames().join(u' '), stack);
            // The last name in the registry's order is its front. It is compared only when a
            // window is active, because "none" names no screen.
            if (active != QLatin1String("none"))
                QCOMPARE(registry.stackingOrder().last(), active);
            // QMap walks its keys in ascending order, so the counts come out sorted by screen
            // name. The expected words are sorted as well, and a row may therefore list them in
            // any order.
            QStringList counts;
            for (auto it = ran.cbegin(); it != ran.cend(); ++it)
                counts << it.key() + u':' + QString::number(it.value());
            QStringList expected = activations.split(u' ');
            expected.sort();
            QCOMPARE(counts.join(u' '), expected.join(u' '));
        }
    }
};

QTEST_MAIN(TestHabits)
#include "tst_habits.moc"
