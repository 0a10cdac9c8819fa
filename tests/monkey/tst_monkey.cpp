// Seeded random users against the real application, checked against the model
// after every action. A failing run prints its seed and the shortest action
// sequence that still fails; paste that into keptSequences to keep it.

#include "driver.h"
#include "support.h"

#include "units.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace monkey;

namespace
{

// "5,,7" gives the seeds 5 and 7. The default list applies only when the variable is unset: set
// but empty, it gives no seeds, and randomRun fails on that.
QList<quint64> seeds()
{
    QList<quint64> out;
    const QString set = qEnvironmentVariable("VELMO_MONKEY_SEEDS", QStringLiteral("1,2,3,4"));
    for (const QString &s : set.split(QLatin1Char(','), Qt::SkipEmptyParts))
        out << s.trimmed().toULongLong();
    return out;
}

// The number covers all seeds together, so the default of 10000 gives each of four seeds 2500
// actions.
long actionCount()
{
    const QString set = qEnvironmentVariable("VELMO_MONKEY_ACTIONS");
    return set.isEmpty() ? 10000 : set.toLong();
}

// The offscreen platform's known warnings come at every Show: kept out of the log.
QtMessageHandler passOn = nullptr;
// Whatever is not filtered goes to the handler that was installed before, so the test's own qInfo
// and qWarning lines still reach the log.
void quietKnown(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!velmo::test::isKnownHarmlessWarning(message))
        passOn(type, context, message);
}

} // namespace

// randomRun looks for new failures and keptSequences replays known ones. Both use the same text
// form of actions, so a sequence printed by the first can be given to the second unchanged.
class TestMonkey : public velmo::test::TestCase
{
    Q_OBJECT

  private slots:
    // A skip in initTestCase skips every test of the class, so no Driver is created when the
    // display is missing.
    void initTestCase()
    {
        // The run on the real desktop belongs to the end-to-end tests.
        if (qEnvironmentVariableIsSet("VELMO_MONKEY_NEEDS_DISPLAY") &&
            qEnvironmentVariable("VELMO_E2E") != QLatin1String("1"))
            QSKIP("needs the X display and window manager of tools/test.sh (VELMO_E2E=1)");
        passOn = qInstallMessageHandler(quietKnown);
        velmo::ui::installFonts();
        qInfo("platform %s", qPrintable(QGuiApplication::platformName()));
    }

    // Each seed gets its own start, but one driver serves them all, so the report and the coverage
    // checks after the loop read one set of figures.
    void randomRun()
    {
        Driver driver;
        const QList<quint64> all = seeds();
        // Must come before the division below, which would otherwise divide by zero.
        QVERIFY(!all.isEmpty());
        // The remainder is dropped: 10000 actions over three seeds are 3333 each, 9999 in all.
        const long perSeed = actionCount() / all.size();
        QElapsedTimer clock;
        clock.start();
        for (quint64 seed : all) {
            qInfo("seed %llu: %ld actions", seed, perSeed);
            Random random(seed);
            driver.start();
            // Holds the actions since the last restart. This is what gets minimised, so it must be
            // enough to reproduce the failure from a fresh run.
            std::vector<Action> log{};
            for (long i = 0; i < perSeed; ++i) {
                const Action action = driver.choose(random);
                if (action.kind == Action::Restart)
                    log.clear(); // a fresh run: what came before cannot matter
                else
                    log.push_back(action);
                // An action that was not applied is not compared, but it stays in the log.
                if (!driver.apply(action))
                    continue;
                const QString divergence = driver.compare();
                if (divergence.isEmpty())
                    continue;
                qWarning("seed %llu, action %ld (%s): %s", seed, i, qPrintable(action.text()),
                         qPrintable(divergence));
                // Takes the last twelve actions, or all of them when the log is shorter. The
                // explicit type is needed because log.size() is unsigned and std::min wants both
                // arguments alike.
                const std::vector<Action> recent(log.end() - std::min<ptrdiff_t>(12, log.size()),
                                                 log.end());
                qWarning("the actions before it: %s", qPrintable(joined(recent)));
                if (driver.onX11())
                    qWarning("input as it arrived: %s", qPrintable(driver.recentInput()));
                const std::vector<Action> shortest = driver.minimise(log);
                QString again;
                // The shortest sequence is run once more to get its own message, which may differ
                // from the first divergence. A negative result means that no action failed; if
                // there is no text either, the message says so.
                if (driver.replay(shortest, &again) < 0 && again.isEmpty())
                    again = QStringLiteral("nothing, it did not fail again");
                // QFAIL leaves the function, so the first divergence ends the whole run and the
                // remaining seeds are not tried. The last arg call fills %4 and %5 in one pass, so
                // a percent sign inside the first text is not taken for a place to fill.
                QFAIL(qPrintable(
                    QStringLiteral("seed %1 diverged: %2\nshortest failing sequence "
                                   "(%3 actions, fails with: %4):\nVELMO_MONKEY_REPLAY='%5'")
                        .arg(seed)
                        .arg(divergence)
                        .arg(shortest.size())
                        .arg(again, joined(shortest))));
            }
        }
        // Printed before the coverage checks, so the figures are in the log even when one of those
        // fails.
        report(driver.model, driver, clock.elapsed());
        // The limit applies to the actions of all seeds together. Below it a random run may well
        // miss a screen, so coverage is not demanded.
        if (actionCount() >= 5000) {
            // A run that never leaves the menu proves nothing.
            for (const std::string &screen : Model::allScreens())
                QVERIFY2(driver.model.shown[screen] > 0, screen.c_str());
            QVERIFY(driver.model.testsFinished > 0);
            // The map has one key for each plan length seen, so this asks for four different
            // lengths and not for four plans.
            QVERIFY(driver.model.planLengths.size() >= 4);
            QVERIFY(driver.interruptions > 0);
        }
    }

    // Sequences kept from earlier runs and corner cases of the lifecycle; also
    // replays VELMO_MONKEY_REPLAY when it is set.
    void keptSequences_data()
    {
        QTest::addColumn<QString>("sequence");
        const QString replay = qEnvironmentVariable("VELMO_MONKEY_REPLAY");
        // The replay is an additional row; the kept sequences below run as well.
        if (!replay.isEmpty())
            QTest::newRow("VELMO_MONKEY_REPLAY") << replay;
        // A finished test whose profile stays loaded while a second test is finished
        // over it: the profile is opened fresh, with the second test's scores only.
        QString two = QStringLiteral("click frmBunseki cmdVelmo; ");
        // Each cmdGo brings up the next page, and a click counts only on the front window, so the
        // pages have to be clicked in ascending order.
        for (int p = 1; p <= 5; ++p)
            two += QStringLiteral("click frmKIVO%1 cmdGo; ").arg(p);
        // On page 1 item 1 is reversed and item 2 is not, so option 1 of the one and option 5 of
        // the other score 5 points each.
        two += QStringLiteral("click frmKIVO6 cmdGo; front frmBunseki; click frmBunseki cmdVelmo; "
                              "click frmKIVO1 optToi01(1); click frmKIVO1 optToi02(5); ");
        for (int p = 1; p <= 5; ++p)
            two += QStringLiteral("click frmKIVO%1 cmdGo; ").arg(p);
        two += QStringLiteral("click frmKIVO6 cmdGo; click frmSaiten cmdHoukoku");
        QTest::newRow("profile kept over a second test") << two;
        // A report left from the first test, planned again and closed by keyboard.
        QString again = QStringLiteral("click frmBunseki cmdVelmo; ");
        for (int p = 1; p <= 5; ++p)
            again += QStringLiteral("click frmKIVO%1 cmdGo; ").arg(p);
        again +=
            QStringLiteral("click frmKIVO6 cmdGo; click frmSaiten cmdHoukoku; front frmIyokuLow; "
                           "front frmBunseki; click frmBunseki cmdVelmo; ");
        for (int p = 1; p <= 5; ++p)
            again += QStringLiteral("click frmKIVO%1 cmdGo; ").arg(p);
        // Unlike a click, a key names no window: it goes to whichever one is in front at that
        // moment.
        again +=
            QStringLiteral("click frmKIVO6 cmdGo; click frmSaiten cmdHoukoku; key Tab; key Space; "
                           "key Enter; key BackTab; key Enter");
        QTest::newRow("reports planned twice") << again;
        QTest::newRow("printing on every family") << QStringLiteral(
            "click frmBunseki cmdIyoku; click frmIyoku cmdPrint; key Tab; key Space; "
            "click frmBunseki cmdVelmo; key Tab; key Tab; key Space; key BackTab; "
            "click frmKIVO1 cmdMain; front frmKIVO3; click frmKIVO3 cmdGo; "
            "click frmKIVO4 cmdGo; click frmKIVO5 cmdGo; click frmKIVO6 cmdGo; "
            "click frmSaiten cmdPrint; key Tab; key Enter; click frmRenmaLow cmdPrint; "
            "key Tab; key Space; front frmIyokuLow; click frmIyokuLow cmdPrint");
        // Command1 is pressed with frmKintyou and all six pages loaded. After the restart the menu
        // has its focus on cmdIyoku, so the first Space opens frmIyoku and the second presses its
        // cmdGoBak, back to the menu.
        QTest::newRow("end with screens of a test still loaded")
            << QStringLiteral("click frmBunseki cmdKintyou; click frmKintyou cmdGoBak; "
                              "click frmBunseki cmdVelmo; click frmKIVO1 cmdGo; front frmBunseki; "
                              "click frmBunseki Command1; restart; key Space; key Space");
    }
    void keptSequences()
    {
        QFETCH(QString, sequence);
        Driver driver;
        const std::vector<Action> actions = Action::parse(sequence);
        // A text that yields no actions would otherwise pass without testing anything.
        QVERIFY(!actions.empty());
        QString divergence;
        // replay gives the index of the action that failed, or a negative number when none did.
        const int at = driver.replay(actions, &divergence);
        // The index is tested again inside the message so that a negative one never reaches
        // actions.
        QVERIFY2(at < 0, qPrintable(QStringLiteral("after action %1 (%2): %3")
                                        .arg(at)
                                        .arg(at >= 0 ? actions[size_t(at)].text() : QString(),
                                             divergence)));
        // A sequence in which every action was refused has compared nothing, so it must not pass.
        QVERIFY2(driver.actionsApplied > 0, qPrintable(divergence));
    }

  private:
    static void report(const Model &model, const Driver &driver, qint64 ms)
    {
        qInfo("actions applied %ld in %.1f s; runs %ld, tests started %ld, finished %ld; "
              "clicks at other windows while a message was open %ld; messages %ld; "
              "questions about open items %ld; front screen checked against the active "
              "window %ld times",
              driver.actionsApplied, ms / 1000.0, model.runs, model.testsStarted,
              model.testsFinished, driver.interruptions, driver.messages, driver.questions,
              driver.activeChecks);
        // Goes through the full list of screens and not the map, so screens that were never shown
        // appear with 0. The model is const, hence the count test before at.
        QStringList shown;
        for (const std::string &screen : Model::allScreens())
            shown << QStringLiteral("%1 %2")
                         .arg(QString::fromStdString(screen))
                         .arg(model.shown.count(screen) ? model.shown.at(screen) : 0);
        qInfo("shown: %s", qPrintable(shown.join(QStringLiteral(", "))));
        QStringList handlers;
        for (const auto &[name, n] : model.handlers)
            handlers << QStringLiteral("%1 %2").arg(QString::fromStdString(name)).arg(n);
        qInfo("handlers: %s", qPrintable(handlers.join(QStringLiteral(", "))));
        QStringList plans;
        for (const auto &[length, n] : model.planLengths)
            plans << QStringLiteral("%1: %2").arg(length).arg(n);
        qInfo("plan lengths: %s", qPrintable(plans.join(QStringLiteral(", "))));
    }
};

// The test class is declared in this source file, so the moc output has to be included after it.
QTEST_MAIN(TestMonkey)
#include "tst_monkey.moc"
