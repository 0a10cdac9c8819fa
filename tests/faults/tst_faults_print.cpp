// Printing from the real screens while the print service fails in every way we
// can cause, and handlers staying one at a time while a print is handed over
// and while its message is open.

#include "../e2e/e2e.h"
#include "messages.h"
#include "scheduler.h"
#include "support.h"

#include "mainmenu.h"
#include "profile.h"
#include "questionpages.h"
#include "registry.h"
#include "scales.h"
#include "screen.h"
#include "screens.h"
#include "units.h"

#include <cups/cups.h>

#include <QAbstractButton>
#include <QMouseEvent>

#include <atomic>
#include <thread>

using namespace velmo;
using namespace velmo::ui;
using namespace velmo::screens;

namespace
{

using velmo::test::settle;

// What no print may change: loaded screens, their order, the totals and every answer.
struct State {
    QStringList loaded, order;
    std::array<int, 7> totals{};
    QList<bool> options;
    bool operator==(const State &) const = default;
};

State stateOf(ScreenRegistry &registry)
{
    State s;
    s.loaded = registry.loadedScreens();
    s.order = registry.stackingOrder();
    for (int k = 0; k < 7; ++k)
        s.totals[k] = mjBunseki::total(scaleAt(k + 1));
    for (int p = 1; p <= questionPageCount; ++p)
        if (Screen *page = registry.loaded(questionPageName(p)))
            for (int k = 1; k <= 7; ++k)
                for (int i = 1; i <= 5; ++i)
                    s.options << page->option(qPrintable(QStringLiteral("optToi0%1").arg(k)), i)
                                     ->isChecked();
    return s;
}

// Records every click handler of the wrapped screens, and screens destroyed
// while one runs.
struct HandlerLog {
    int depth = 0;
    QStringList events;
    QStringList faults;
};

ScreenDefinition watched(ScreenDefinition d, HandlerLog &log)
{
    for (ClickBinding &b : d.clicks) {
        const QString name = d.name + '.' + b.control;
        b.handler = [inner = b.handler, name, &log](Screen &s) {
            if (log.depth > 0)
                log.faults << name + QStringLiteral(" started inside another handler");
            ++log.depth;
            log.events << QStringLiteral("start ") + name;
            inner(s);
            log.events << QStringLiteral("end ") + name;
            --log.depth;
        };
    }
    return d;
}

} // namespace

class TestFaultsPrint : public QObject
{
    Q_OBJECT
    std::unique_ptr<faults::Scheduler> cups;
    std::unique_ptr<ScreenRegistry> registry;
    HandlerLog log;

    Screen *screen(const char *name) { return registry->loaded(QString::fromLatin1(name)); }
    void click(const char *screenName, const char *button)
    {
        Screen *s = screen(screenName);
        QVERIFY2(s, screenName);
        QTest::mouseClick(s->button(QString::fromLatin1(button)), Qt::LeftButton);
        settle();
    }
    // A finished test with answers on every page; the profile in front, the pages under it.
    void finishTest(bool answer = true)
    {
        // Nothing answered: the question about open items is answered
        // "score anyway", which scores them as 0.
        QTimer scoreAnyway;
        scoreAnyway.setInterval(10);
        connect(&scoreAnyway, &QTimer::timeout, this, [] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                for (QAbstractButton *b : box->buttons())
                    if (b->text() == QStringLiteral("このまま採点する"))
                        b->click();
        });
        if (!answer)
            scoreAnyway.start();
        click("frmBunseki", "cmdVelmo");
        for (int p = 1; p <= questionPageCount; ++p) {
            const QString page = questionPageName(p);
            for (int k = 1; answer && k <= 7; ++k)
                QTest::mouseClick(
                    registry->loaded(page)->option(qPrintable(QStringLiteral("optToi0%1").arg(k)),
                                                   1 + (k + p) % 5),
                    Qt::LeftButton);
            click(qPrintable(page), "cmdGo");
        }
        QCOMPARE(registry->stackingOrder().last(), QStringLiteral("frmSaiten"));
    }
    void watchDestruction()
    {
        for (const QString &name : registry->loadedScreens())
            connect(registry->loaded(name), &QObject::destroyed, this, [this, name] {
                if (log.depth > 0)
                    log.faults << name + QStringLiteral(" destroyed under a running handler");
            });
    }

  private slots:
    void initTestCase()
    {
        E2E_REQUIRE_SERVICES();
        installFonts();
        qunsetenv("LPDEST");
        qunsetenv("PRINTER");
        cups = std::make_unique<faults::Scheduler>();
        QVERIFY(cups->start());
        QVERIFY(cups->addPrinter());
    }
    void cleanupTestCase()
    {
        registry.reset();
        settle();
        cups.reset();
    }
    void init()
    {
        velmo::test::failOnUnexpectedWarnings();
        QVERIFY(cups->running());
        cupsSetServer(qPrintable(cups->server()));
        log = {};
        registry = std::make_unique<ScreenRegistry>();
        defineAll(*registry);
        registry->define(watched(mainMenuDefinition(screens::startTestAction()), log));
        for (int p = 1; p <= questionPageCount; ++p)
            registry->define(watched(questionPageDefinition(p), log));
        registry->define(watched(profileDefinition(), log));
        registry->show(QStringLiteral("frmBunseki"));
        settle();
    }
    void cleanup()
    {
        velmo::test::failOnUnexpectedWarnings();
        registry.reset();
        settle();
        cupsSetServer(nullptr);
    }

    // Each fault: the message names the cause, both buttons come back, nothing
    // changes, and once the fault is gone the same screen prints and goes on.
    void faultsAreToldAndNothingChanges_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("screenName");
        QTest::addColumn<QString>("cause");
        const QString unreachable = QStringLiteral("印刷サーバーに接続できません");
        QTest::newRow("no server") << "noserver"
                                   << "frmSaiten" << unreachable;
        QTest::newRow("server stopped after a print") << "stopped"
                                                      << "frmSaiten" << unreachable;
        QTest::newRow("server stopped, explanation") << "stopped"
                                                     << "frmKakusin" << unreachable;
        QTest::newRow("default printer deleted")
            << "deleted"
            << "frmSaiten" << QStringLiteral("既定のプリンターが設定されていません");
        QTest::newRow("printer disabled") << "disabled"
                                          << "frmSaiten" << QStringLiteral("停止しています");
        QTest::newRow("printer disabled, report")
            << "disabled"
            << "frmIyokuLow" << QStringLiteral("停止しています");
        QTest::newRow("printer rejecting jobs")
            << "rejecting"
            << "frmSaiten" << QStringLiteral("受け付けていません");
        QTest::newRow("spool directory unwritable") << "spool"
                                                    << "frmSaiten" << QStringLiteral("印刷データ");
    }
    void faultsAreToldAndNothingChanges()
    {
        QFETCH(QString, fault);
        QFETCH(QString, screenName);
        QFETCH(QString, cause);
        finishTest(screenName != QLatin1String("frmIyokuLow"));
        if (screenName == QLatin1String("frmIyokuLow")) {
            // Nothing answered: seven low reports, the drive report in front.
            click("frmSaiten", "cmdHoukoku");
            QVERIFY(registry->isLoaded(screenName));
            registry->loaded(screenName)->activateWindow();
            settle();
        } else if (screenName == QLatin1String("frmKakusin")) {
            registry->loaded("frmBunseki")->activateWindow();
            settle();
            click("frmBunseki", "cmdKakusin");
        }
        Screen *s = registry->loaded(screenName);
        QVERIFY(s);
        const QString other =
            screenName == QLatin1String("frmSaiten")    ? QStringLiteral("cmdHoukoku")
            : screenName.endsWith(QLatin1String("Low")) ? QStringLiteral("cmdKakunin")
                                                        : QStringLiteral("cmdGoBak");
        velmo::test::MessageCatcher messages;
        auto print = [&] {
            if (screenName == QLatin1String("frmKakusin") &&
                registry->stackingOrder().last() != screenName)
                click("frmBunseki", "cmdKakusin");
            QTest::mouseClick(s->button(QStringLiteral("cmdPrint")), Qt::LeftButton);
            settle();
        };

        // Break it, in a guard that mends it whatever happens below.
        const QString spoolMoved = cups->spool() + QStringLiteral(".kept");
        auto mend = qScopeGuard([&] {
            cupsSetServer(qPrintable(cups->server()));
            if (!cups->running()) {
                cups->start();
            }
            if (fault == QLatin1String("deleted"))
                cups->addPrinter();
            if (fault == QLatin1String("disabled"))
                cups->admin(QStringLiteral("cupsenable"),
                            {QLatin1String(faults::Scheduler::printer)});
            if (fault == QLatin1String("rejecting"))
                cups->admin(QStringLiteral("cupsaccept"),
                            {QLatin1String(faults::Scheduler::printer)});
            if (fault == QLatin1String("spool") && QFileInfo::exists(spoolMoved)) {
                QFile::remove(cups->spool());
                QDir().rename(spoolMoved, cups->spool());
            }
        });
        if (fault == QLatin1String("noserver")) {
            cupsSetServer("/nonexistent/velmo-cups.sock");
        } else if (fault == QLatin1String("stopped")) {
            print(); // the first print goes through
            QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.last()));
            cups->stop();
        } else if (fault == QLatin1String("deleted")) {
            QCOMPARE(cups->admin(QStringLiteral("lpadmin"),
                                 {QStringLiteral("-x"), QLatin1String(faults::Scheduler::printer)}),
                     0);
        } else if (fault == QLatin1String("disabled")) {
            QCOMPARE(cups->admin(QStringLiteral("cupsdisable"),
                                 {QLatin1String(faults::Scheduler::printer)}),
                     0);
        } else if (fault == QLatin1String("rejecting")) {
            QCOMPARE(cups->admin(QStringLiteral("cupsreject"),
                                 {QLatin1String(faults::Scheduler::printer)}),
                     0);
        } else if (fault == QLatin1String("spool")) {
            // Root writes through any mode bits; a file where the directory was stops it.
            QVERIFY(QDir().rename(cups->spool(), spoolMoved));
            QFile blocker(cups->spool());
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }

        const State before = stateOf(*registry);
        print();
        QCOMPARE(messages.texts().size(), 1);
        const QString message = messages.last();
        QVERIFY2(message.startsWith(QStringLiteral("印刷できませんでした。")), qPrintable(message));
        QVERIFY2(message.contains(cause), qPrintable(message));
        QVERIFY(!s->button(QStringLiteral("cmdPrint"))->isHidden());
        QVERIFY(!s->button(other)->isHidden());
        QVERIFY(!registry->handlerRunning());
        QVERIFY(stateOf(*registry) == before ||
                // an explanation brings the menu to the front after any print
                screenName == QLatin1String("frmKakusin"));
        QCOMPARE(stateOf(*registry).totals, before.totals);
        QCOMPARE(stateOf(*registry).options, before.options);
        QCOMPARE(stateOf(*registry).loaded, before.loaded);

        // Mended, the same screen prints without a word and its other button works.
        mend.dismiss();
        {
            auto again = qScopeGuard([] {});
            cupsSetServer(qPrintable(cups->server()));
            if (!cups->running())
                QVERIFY(cups->start());
            if (fault == QLatin1String("deleted"))
                QVERIFY(cups->addPrinter());
            if (fault == QLatin1String("disabled"))
                QCOMPARE(cups->admin(QStringLiteral("cupsenable"),
                                     {QLatin1String(faults::Scheduler::printer)}),
                         0);
            if (fault == QLatin1String("rejecting"))
                QCOMPARE(cups->admin(QStringLiteral("cupsaccept"),
                                     {QLatin1String(faults::Scheduler::printer)}),
                         0);
            if (fault == QLatin1String("spool")) {
                QVERIFY(QFile::remove(cups->spool()));
                QVERIFY(QDir().rename(spoolMoved, cups->spool()));
            }
        }
        print();
        QCOMPARE(messages.texts().size(), 1);
        if (screenName != QLatin1String("frmKakusin"))
            QCOMPARE(registry->stackingOrder().last(), screenName);
        QTest::mouseClick(s->button(other), Qt::LeftButton);
        settle();
        if (screenName == QLatin1String("frmSaiten"))
            QVERIFY(!registry->isLoaded(QStringLiteral("frmSaiten"))); // the reports took over
        else if (screenName == QLatin1String("frmIyokuLow"))
            QVERIFY(!registry->isLoaded(screenName));
        else
            QCOMPARE(registry->stackingOrder().last(), QStringLiteral("frmBunseki"));
    }

    // The scheduler is frozen while the profile hands its page over; meanwhile
    // clicks and keys arrive at the pages and the menu behind it.
    void nothingRunsWhileAPrintIsHandedOver()
    {
        finishTest();
        log = {};
        watchDestruction();
        const State before = stateOf(*registry);
        Screen *menu = screen("frmBunseki");
        Screen *page1 = screen("frmKIVO1");
        QList<QPointer<QWidget>> targets{
            menu->button(QStringLiteral("cmdVelmo")), menu->button(QStringLiteral("Command1")),
            page1->button(QStringLiteral("cmdMain")), page1->button(QStringLiteral("optToi01(5)")),
            screen("frmKIVO6")->button(QStringLiteral("cmdGo"))};
        std::atomic<bool> sent{false};
        QList<QPair<QPointer<QWidget>, QEvent *>> input;
        for (const QPointer<QWidget> &w : targets) {
            const QPointF at(w->width() / 2.0, w->height() / 2.0);
            input.append({w, new QMouseEvent(QEvent::MouseButtonPress, at, w->mapToGlobal(at),
                                             Qt::LeftButton, Qt::LeftButton, Qt::NoModifier)});
            input.append({w, new QMouseEvent(QEvent::MouseButtonRelease, at, w->mapToGlobal(at),
                                             Qt::LeftButton, Qt::NoButton, Qt::NoModifier)});
            input.append({w, new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ")});
            input.append(
                {w, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ")});
        }
        State atEnd;
        ::kill(pid_t(cups->pid()), SIGSTOP);
        std::thread user([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            for (const auto &[w, e] : input)
                QCoreApplication::postEvent(w, e);
            sent = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            ::kill(pid_t(cups->pid()), SIGCONT);
        });
        auto join = qScopeGuard([&] {
            user.join();
            ::kill(pid_t(cups->pid()), SIGCONT);
        });
        // The handler ends inside this call; look at the screens before any posted event.
        Screen *profile = screen("frmSaiten");
        velmo::test::MessageCatcher messages;
        profile->button(QStringLiteral("cmdPrint"))->click();
        atEnd = stateOf(*registry);
        join.dismiss();
        user.join();
        QVERIFY(sent);
        QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.last()));
        QVERIFY(atEnd == before);
        QCOMPARE(log.events.mid(0, 2),
                 QStringList({"start frmSaiten.cmdPrint", "end frmSaiten.cmdPrint"}));
        // Now the queued clicks arrive, each handler on its own.
        settle();
        QVERIFY2(log.faults.isEmpty(), qPrintable(log.faults.join('\n')));
        QVERIFY(log.events.size() > 2);
        for (int i = 0; i + 1 < log.events.size(); i += 2) {
            QVERIFY(log.events[i].startsWith(QLatin1String("start ")));
            QCOMPARE(log.events[i + 1], QStringLiteral("end ") + log.events[i].mid(6));
        }
    }

    // A failed print's message is open; every other window is clicked and pressed.
    void nothingRunsWhileAMessageIsOpen()
    {
        finishTest();
        log = {};
        watchDestruction();
        cupsSetServer("/nonexistent/velmo-cups.sock");
        const State before = stateOf(*registry);
        State during;
        bool seen = false, running = false;
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            seen = true;
            for (const QString &name : registry->loadedScreens()) {
                Screen *s = registry->loaded(name);
                for (QWidget *w : s->controls())
                    if (auto *b = qobject_cast<QAbstractButton *>(w)) {
                        if (QWindow *win = s->windowHandle())
                            QTest::mouseClick(win, Qt::LeftButton, {},
                                              b->mapTo(s, b->rect().center()));
                        if (!qobject_cast<OptionButton *>(b))
                            b->click(); // past the window system's modality, at the registry itself
                    }
                if (QWindow *win = s->windowHandle()) {
                    QTest::keyClick(win, Qt::Key_Space);
                    QTest::keyClick(win, Qt::Key_Return);
                    QTest::keyClick(win, Qt::Key_Tab);
                }
            }
            settle();
            during = stateOf(*registry);
            running = registry->handlerRunning();
            box->accept();
        });
        poll.start();
        screen("frmSaiten")->button(QStringLiteral("cmdPrint"))->click();
        poll.stop();
        settle();
        QVERIFY(seen);
        QVERIFY(running);
        QVERIFY(during == before);
        QVERIFY(stateOf(*registry) == before);
        QVERIFY2(log.faults.isEmpty(), qPrintable(log.faults.join('\n')));
        // Whatever the window system let through is handled after the print, one at a time.
        QCOMPARE(log.events.mid(0, 2),
                 QStringList({"start frmSaiten.cmdPrint", "end frmSaiten.cmdPrint"}));
        for (int i = 0; i + 1 < log.events.size(); i += 2)
            QCOMPARE(log.events[i + 1], QStringLiteral("end ") + log.events[i].mid(6));
    }
};

QTEST_MAIN(TestFaultsPrint)
#include "tst_faults_print.moc"
