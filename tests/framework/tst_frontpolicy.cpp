// The front policy on its own: every way a window system reports an
// activation, as the real window managers do it, and what the program makes
// of it. The real desktops (tests/e2e, the X11 monkey) prove that the window
// managers behave as these rows say; the rows prove the decisions.

#include "frontpolicy.h"
#include "support.h"

#include <QtTest>

using namespace velmo::ui;
using Decision = FrontPolicy::Decision;

Q_DECLARE_METATYPE(FrontPolicy::Decision)

namespace
{

// Plays a story of steps parted by ';':
//   show X      a Show of X
//   wait N      N milliseconds pass
//   unload X
//   click       a user's handler starts
//   ask X       the program asks the window manager to activate X
//   active X E  the window system activated X; E: yes, no or unknown, the X11
//               stacking's word on whether X was raised above the screens in
//               front of it
// Returns the decision on the last activation.
std::optional<Decision> play(FrontPolicy &policy, const QString &story, qint64 *clock = nullptr)
{
    qint64 local = 0;
    qint64 &now = clock ? *clock : local;
    std::optional<Decision> last;
    for (const QString &step : story.split(u';', Qt::SkipEmptyParts)) {
        const QStringList w = step.simplified().split(u' ');
        const QString &verb = w[0];
        if (verb == QLatin1String("show"))
            policy.shown(w[1]);
        else if (verb == QLatin1String("wait"))
            now += w[1].toLongLong();
        else if (verb == QLatin1String("unload"))
            policy.unloaded(w[1]);
        else if (verb == QLatin1String("click"))
            policy.userHandlerStarts();
        else if (verb == QLatin1String("ask"))
            policy.requested(w[1]);
        else if (verb == QLatin1String("active"))
            last = policy.activated(w[1],
                                    w[2] == QLatin1String("yes")  ? Raised::Yes
                                    : w[2] == QLatin1String("no") ? Raised::No
                                                                  : Raised::Unknown,
                                    now);
        else
            qFatal("unknown step %s", qPrintable(step));
    }
    return last;
}

} // namespace

class TestFrontPolicy : public velmo::test::TestCase
{
    Q_OBJECT

  private slots:
    void decidesOnEveryActivation_data()
    {
        QTest::addColumn<QString>("story");
        QTest::addColumn<Decision>("decision");
        QTest::addColumn<QString>("stack");   // bottom to top afterwards
        QTest::addColumn<QString>("pending"); // requests not yet answered

        // Every window manager grants the program's own request.
        QTest::newRow("our request answered")
            << "show M; ask M; active M unknown" << Decision::Accept << "M"
            << "";
        // openbox answers requests in order: the first answer comes after the
        // user has already gone on to the next screen.
        QTest::newRow("late answer for a screen no longer in front")
            << "show M; ask M; click; show E; ask E; active M yes" << Decision::RestoreFront
            << "M E"
            << "E";
        // An answer to the newer of two requests answers the older one too.
        QTest::newRow("answers come in order")
            << "show A; ask A; show B; ask B; active B yes" << Decision::Accept << "A B"
            << "";
        // A pager, a task bar or Alt+Tab: _NET_ACTIVE_WINDOW from a pager, and
        // the window manager raises the window over the program's front.
        QTest::newRow("the user picks a covered screen")
            << "show M; ask M; active M yes; click; show E; ask E; active E yes; active M yes"
            << Decision::Accept << "E M"
            << "";
        // openbox, when the window with the keyboard goes, focuses a window of
        // its own choosing, which stays covered; metacity and mutter focus a
        // window without raising it when a click lands on an inactive
        // window's border. Either way the screen is focused and not raised.
        QTest::newRow("a covered screen focused, not raised")
            << "show M; ask M; active M yes; click; show E; ask E; active E yes; active M no"
            << Decision::RestoreFront << "M E"
            << "";
        // Offscreen and on Wayland nothing tells: a screen active before is the user's.
        QTest::newRow("no evidence, a screen active before")
            << "show M; ask M; active M unknown; click; show E; ask E; active E unknown; "
               "active M unknown"
            << Decision::Accept << "E M"
            << "";
        // The offscreen platform activates each window as it shows it.
        QTest::newRow("no evidence, a screen activated as it appears")
            << "click; show A; show B; ask B; active A unknown" << Decision::RestoreFront << "A B"
            << "B";
        // The offscreen platform again: a screen beneath activates as it
        // appears, after the front's request was answered.
        QTest::newRow("no evidence, a covered screen appearing after the front's answer")
            << "show A; show B; ask B; active B unknown; active A unknown" << Decision::RestoreFront
            << "A B"
            << "";
        // Two requests of one handler (a message asked for the front between
        // two Shows): the first screen's own activation, without evidence, is
        // its appearing, and its request still waits.
        QTest::newRow("no evidence, a screen still asked for activated as it appears")
            << "click; show A; ask A; show B; ask B; active A unknown" << Decision::RestoreFront
            << "A B"
            << "A B";
        // Restoring the front asks for it again while its request still
        // waits: one request, answered once.
        QTest::newRow("the front asked for twice, one request waits")
            << "show A; ask A; show B; ask B; ask B; active A yes" << Decision::RestoreFront
            << "A B"
            << "B";
        // openbox answers in order: the user went on and came back before the
        // first answer; the request for the screen between still waits.
        QTest::newRow("the first answer, the user back on its screen")
            << "show M; ask M; click; show E; ask E; click; show M; ask M; active M yes"
            << Decision::Accept << "E M"
            << "E";
        // xfwm4 focuses every new window as it maps it; the pages in front are
        // still being mapped, so the stacking cannot tell.
        QTest::newRow("a page focused as it maps, pages in front still mapping")
            << "click; show K6; show K5; show K1; ask K1; active K6 unknown"
            << Decision::RestoreFront << "K6 K5 K1"
            << "K1";
        // xfwm4 again, focusing and raising page 5 late, after page 1 was
        // mapped: the stacking says raised, yet the user picked nothing.
        QTest::newRow("a page focused and raised late as it maps")
            << "click; show K6; show K5; show K1; ask K1; active K5 yes" << Decision::RestoreFront
            << "K6 K5 K1"
            << "K1";
        // metacity: once page 1 has the keyboard, Alt+Tab to page 6, which
        // has never been active, is the user's own pick.
        QTest::newRow("a page picked once the front was answered")
            << "click; show K6; show K1; ask K1; active K1 yes; wait 600; active K6 yes"
            << Decision::Accept << "K1 K6"
            << "";
        // xfwm4 gives the keyboard to every window its program raises, and
        // does it after it has answered the request for the front.
        QTest::newRow("a page raised on the way, activated just after the front's answer")
            << "click; show K6; show K1; ask K1; active K1 yes; wait 20; active K6 yes"
            << Decision::RestoreFront << "K6 K1"
            << "";
        QTest::newRow("pages shown again, echoed after the front's answer")
            << "click; show M; ask M; active M yes; click; show K6; show K5; show K1; ask K1; "
               "active K6 no; active K1 yes; wait 5; active K5 yes"
            << Decision::RestoreFront << "M K6 K5 K1"
            << "";
        // A new click starts afresh: what an earlier handler showed is no
        // longer on its way anywhere.
        QTest::newRow("a screen of an earlier click picked")
            << "click; show K6; show K1; ask K1; click; show M; ask M; active K6 yes"
            << Decision::Accept << "K1 M K6"
            << "K1 M";
        // The window manager answers for a window the program has just unloaded.
        QTest::newRow("an unloaded screen")
            << "show M; ask M; active M yes; click; show E; ask E; unload E; active E yes"
            << Decision::Ignore << "M"
            << "";
        QTest::newRow("a screen never shown") << "active M yes" << Decision::Ignore << ""
                                              << "";
    }
    void decidesOnEveryActivation()
    {
        QFETCH(QString, story);
        QFETCH(Decision, decision);
        QFETCH(QString, stack);
        QFETCH(QString, pending);
        FrontPolicy policy;
        QCOMPARE(play(policy, story), std::optional<Decision>(decision));
        QCOMPARE(policy.stackingOrder().join(u' '), stack);
        QCOMPARE(policy.pendingRequests().join(u' '), pending);
        QCOMPARE(policy.front(), stack.section(u' ', -1));
    }

    // Activate runs for the program's front, once each time it changes, and
    // waits for a running handler to end.
    void activateRunsOncePerFront_data()
    {
        QTest::addColumn<QString>("story");
        QTest::addColumn<bool>("handlerRunning"); // during the last step
        QTest::addColumn<QString>("ran");         // Activate, in order, as the steps go
        QTest::addColumn<QString>("afterwards");  // due once the handler has ended

        QTest::newRow("a first front") << "show M" << false << "M"
                                       << "";
        QTest::newRow("shown again, already in front") << "show M; show M" << false << "M"
                                                       << "";
        QTest::newRow("a screen shown over it") << "show M; show E" << false << "M E"
                                                << "";
        QTest::newRow("uncovered by an unload") << "show M; show E; unload E" << false << "M E M"
                                                << "";
        QTest::newRow("picked by the user")
            << "show M; ask M; active M yes; click; show E; ask E; active E yes; active M yes"
            << false << "M E M"
            << "";
        // Coming back from another program activates the front again: nothing runs.
        QTest::newRow("the front active again")
            << "show M; ask M; active M yes; active M yes" << false << "M"
            << "";
        QTest::newRow("shown inside a handler") << "show M; show E" << true << "M"
                                                << "E";
        QTest::newRow("nothing shown") << "" << false << ""
                                       << "";
    }
    void activateRunsOncePerFront()
    {
        QFETCH(QString, story);
        QFETCH(bool, handlerRunning);
        QFETCH(QString, ran);
        QFETCH(QString, afterwards);
        FrontPolicy policy;
        // Activate is asked for after every step, as the registry does.
        qint64 clock = 0;
        QStringList activated;
        const QStringList steps = story.split(u';', Qt::SkipEmptyParts);
        for (qsizetype i = 0; i < steps.size(); ++i) {
            play(policy, steps[i], &clock);
            const bool running = handlerRunning && i == steps.size() - 1;
            while (const std::optional<QString> next = policy.nextActivate(running))
                activated << *next;
        }
        QCOMPARE(activated.join(u' '), ran);
        QCOMPARE(policy.nextActivate(false).value_or(QString()), afterwards);
        QVERIFY(!policy.nextActivate(false).has_value());
    }

    void aboveNamesTheScreensInFront()
    {
        FrontPolicy policy;
        play(policy, "show M; show A; show B");
        QCOMPARE(policy.above("A"), QStringList{"B"});
        QCOMPARE(policy.above("M"), (QStringList{"A", "B"}));
        QCOMPARE(policy.above("B"), QStringList());
        QCOMPARE(policy.above("X"), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestFrontPolicy)
#include "tst_frontpolicy.moc"
