// Printing from the real screens while the print service fails in every way we
// can cause, the page kept as a PDF instead, and handlers staying one at a time
// while a print is handed over and while its message or dialog is open.

#include "../e2e/e2e.h"
#include "dialogs.h"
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
#include <QFileDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include <atomic>
#include <thread>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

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
    for (int p = 1; p <= pageCount; ++p)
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
        b.handler = [inner = b.handler, name, &log](ScreenRegistry &r, Screen &s) {
            if (log.depth > 0)
                log.faults << name + QStringLiteral(" started inside another handler");
            ++log.depth;
            log.events << QStringLiteral("start ") + name;
            inner(r, s);
            log.events << QStringLiteral("end ") + name;
            --log.depth;
        };
    }
    return d;
}

// What the user met in one failed print: each message and dialog in turn.
struct Met {
    QString kind; // "message" or "dialog"
    QString text; // a message's text, a dialog's title
    QStringList buttons;
    QString defaultButton, escapeButton;
    QString folder, fileName; // a dialog's start
    bool native = true, appModal = false;
    QWidget *parent = nullptr;
};

// Answers the program's messages and save dialogs as a user would: the first
// message's save button, then the dialog with `target`; after a failed write,
// the save button again and the dialog's cancel.
class SaveDriver
{
  public:
    explicit SaveDriver(const QString &target) : m_target(target) {}
    QList<Met> met;

  private:
    void answer(QDialog &shown)
    {
        QWidget *modal = &shown;
        Met m;
        m.parent = modal->parentWidget();
        m.appModal = modal->windowModality() == Qt::ApplicationModal;
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            m.kind = QStringLiteral("message");
            m.text = box->text();
            for (QAbstractButton *b : box->buttons())
                m.buttons << b->text();
            m.defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
            m.escapeButton = box->escapeButton() ? box->escapeButton()->text() : QString();
            met << m;
            QAbstractButton *save = nullptr;
            for (QAbstractButton *b : box->buttons())
                if (b->text() == QStringLiteral("PDFとして保存…"))
                    save = b;
            if (save)
                save->click();
            else
                box->accept();
        } else if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            m.kind = QStringLiteral("dialog");
            m.text = dialog->windowTitle();
            m.native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
            m.folder = dialog->directory().absolutePath();
            const auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            m.fileName = name ? name->text() : QString();
            const bool again = std::any_of(met.begin(), met.end(),
                                           [](const Met &x) { return x.kind == "dialog"; });
            met << m;
            if (again) {
                dialog->reject();
            } else {
                // Typed into the name field and confirmed, as a user does.
                auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                edit->setText(m_target);
                QTest::keyClick(edit, Qt::Key_Return);
            }
        }
    }
    QString m_target;
    velmo::test::DialogAnswerer m_answerer{[this](QDialog &dialog) { answer(dialog); }};
};

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

QRect inkBox(const QImage &gray)
{
    QRect box;
    for (int row = 0; row < gray.height(); ++row) {
        const uchar *p = gray.constScanLine(row);
        for (int col = 0; col < gray.width(); ++col)
            if (p[col] < 160)
                box |= QRect(col, row, 1, 1);
    }
    return box;
}

// Ink of one page with no ink of the other within two pixels (0.5 mm), as a
// share of the first page's ink: both rasterised alike, their ink laid over
// each other (the spooler may move the page a little, and turn a landscape
// page upright with its content turned).
double pageDifference(const QString &a, const QString &b)
{
    const QImage x = e2e::rasterise(a, 100).convertToFormat(QImage::Format_Grayscale8);
    QImage y = e2e::rasterise(b, 100).convertToFormat(QImage::Format_Grayscale8);
    if ((x.width() > x.height()) != (y.width() > y.height()))
        y = y.transformed(QTransform().rotate(90));
    const QRect inX = inkBox(x), inY = inkBox(y);
    if (inX.isEmpty() || inY.isEmpty())
        return 1;
    // The same page at the same scale, at most moved.
    if (std::abs(inX.width() - inY.width()) > 3 || std::abs(inX.height() - inY.height()) > 3)
        return 1;
    const QSize size = inX.size().boundedTo(inY.size());
    const QImage p = x.copy(QRect(inX.topLeft(), size));
    const QImage q = y.copy(QRect(inY.topLeft(), size));
    auto inkNear = [](const QImage &img, int col, int row) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (img.rect().contains(col + dx, row + dy) &&
                    img.constScanLine(row + dy)[col + dx] < 160)
                    return true;
        return false;
    };
    qint64 ink = 0, lone = 0;
    for (int row = 0; row < p.height(); ++row)
        for (int col = 0; col < p.width(); ++col) {
            const bool inkP = p.constScanLine(row)[col] < 160;
            const bool inkQ = q.constScanLine(row)[col] < 160;
            ink += inkP;
            lone += (inkP && !inkNear(q, col, row)) || (inkQ && !inkNear(p, col, row));
        }
    qInfo("ink %dx%d against %dx%d; %lld pixels of ink without the other's near, of %lld",
          inX.width(), inX.height(), inY.width(), inY.height(), lone, ink);
    return ink ? double(lone) / ink : 1;
}

} // namespace

class TestFaultsPrint : public velmo::test::TestCase
{
    Q_OBJECT
  public:
    // Mounts made by the test stay in a namespace of its own and go with it.
    bool privateMounts = false;

  private:
    std::unique_ptr<faults::Scheduler> cups;
    // The real message boxes and save dialog, answered as a user answers them.
    QtDesktop desktop;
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
    // The screen a row prints, reached as a user reaches it after a finished
    // test: the profile; the drive report with nothing answered (seven low
    // reports, it in front); an explanation from the analysis menu.
    Screen *openForPrinting(const QString &screenName)
    {
        const bool report = screenName == QLatin1String("frmIyokuLow");
        finishTest(!report);
        if (report) {
            click("frmSaiten", "cmdHoukoku");
            if (Screen *r = registry->loaded(screenName))
                r->activateWindow();
            settle();
        } else if (screenName == QLatin1String("frmKakusin")) {
            registry->loaded("frmBunseki")->activateWindow();
            settle();
            click("frmBunseki", "cmdKakusin");
        }
        return registry->loaded(screenName);
    }
    // A finished test with answers on every page; the profile in front, the pages under it.
    void finishTest(bool answer = true)
    {
        // Nothing answered: the question about open items is answered
        // "score anyway", which scores them as 0.
        std::optional<velmo::test::DialogAnswerer> scoreAnyway;
        if (!answer)
            scoreAnyway.emplace([](QDialog &dialog) {
                if (auto *box = qobject_cast<QMessageBox *>(&dialog))
                    for (QAbstractButton *b : box->buttons())
                        if (b->text() == QStringLiteral("このまま採点する"))
                            b->click();
            });
        click("frmBunseki", "cmdVelmo");
        for (int p = 1; p <= pageCount; ++p) {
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

  private:
    void initEach() override
    {
        QVERIFY(cups->running());
        cupsSetServer(qPrintable(cups->server()));
        log = {};
        registry = std::make_unique<ScreenRegistry>(desktop);
        defineAll(*registry);
        registry->define(watched(mainMenuDefinition(screens::startTestAction()), log));
        for (int p = 1; p <= pageCount; ++p)
            registry->define(watched(questionPageDefinition(p), log));
        registry->define(watched(profileDefinition(), log));
        registry->show(QStringLiteral("frmBunseki"));
        settle();
    }

    void cleanupEach() override
    {
        registry.reset();
        settle();
        cupsSetServer(nullptr);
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
        Screen *s = openForPrinting(screenName);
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

    // A failed print offers its page as a PDF. Saved, it is the one page the
    // working printer gets, without buttons; a write that fails leaves no file,
    // not even a temporary one, and is told. Either way the keyboard is back
    // on 印刷 and the screen goes on as after a print.
    void aFailedPrintKeepsThePage_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("screenName");
        QTest::addColumn<QString>("folder");
        QTest::newRow("no default printer, profile") << "deleted"
                                                     << "frmSaiten"
                                                     << "documents";
        QTest::newRow("printer stopped, report") << "disabled"
                                                 << "frmIyokuLow"
                                                 << "documents";
        QTest::newRow("server gone, explanation") << "stopped"
                                                  << "frmKakusin"
                                                  << "home";
        QTest::newRow("read-only folder") << "stopped"
                                          << "frmSaiten"
                                          << "readonly";
        QTest::newRow("full disk") << "deleted"
                                   << "frmSaiten"
                                   << "full";
    }
    void aFailedPrintKeepsThePage()
    {
        QFETCH(QString, fault);
        QFETCH(QString, screenName);
        QFETCH(QString, folder);
        if (folder == QLatin1String("full") && !privateMounts)
            QSKIP("a full disk is a tmpfs mounted in a namespace of the test's own: needs root");
        // Root writes through a folder's permissions: a read-only folder is then
        // a read-only mount, which needs a namespace of the test's own.
        if (folder == QLatin1String("readonly") && !privateMounts && ::geteuid() == 0)
            QSKIP("root without a mount namespace of its own (a chroot) cannot make a folder "
                  "read-only");

        // A home of its own; the documents folder only where the row has one.
        QTemporaryDir home;
        const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
        auto restoreHome = qScopeGuard([&] {
            qputenv("HOME", oldHome);
            if (oldConfig.isNull())
                qunsetenv("XDG_CONFIG_HOME");
            else
                qputenv("XDG_CONFIG_HOME", oldConfig);
        });
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral(".config")).toUtf8());
        const QString documents = home.filePath(QStringLiteral("Documents"));
        if (folder == QLatin1String("documents"))
            QVERIFY(QDir().mkpath(documents));
        const QString startFolder = folder == QLatin1String("documents") ? documents : home.path();

        // Where the user saves: a folder that takes it, or one planted to fail.
        const QString saveFolder = home.filePath(QStringLiteral("saved"));
        QVERIFY(QDir().mkpath(saveFolder));
        auto unmount = qScopeGuard([&] {
            if (privateMounts)
                ::umount2(qPrintable(saveFolder), MNT_DETACH);
            QFile::setPermissions(saveFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner);
        });
        if (folder == QLatin1String("readonly")) {
            if (privateMounts) {
                QCOMPARE(::mount(qPrintable(saveFolder), qPrintable(saveFolder), nullptr, MS_BIND,
                                 nullptr),
                         0);
                QCOMPARE(::mount(nullptr, qPrintable(saveFolder), nullptr,
                                 MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr),
                         0);
            } else {
                QVERIFY(QFile::setPermissions(saveFolder,
                                              QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            }
        } else if (folder == QLatin1String("full")) {
            QCOMPARE(::mount("velmo-full", qPrintable(saveFolder), "tmpfs", 0, "size=4k"), 0);
        }
        const QString target = saveFolder + QStringLiteral("/page.pdf");
        const bool planted = folder == QLatin1String("readonly") || folder == QLatin1String("full");

        Screen *s = openForPrinting(screenName);
        QVERIFY(s);
        const QString front =
            screenName == QLatin1String("frmKakusin") ? QStringLiteral("frmBunseki") : screenName;
        auto print = [&] {
            if (registry->stackingOrder().last() != screenName)
                click("frmBunseki", "cmdKakusin");
            QAbstractButton *button = s->button(QStringLiteral("cmdPrint"));
            button->setFocus();
            QTest::keyClick(button, Qt::Key_Space);
            settle();
        };

        auto mend = qScopeGuard([&] {
            if (!cups->running())
                cups->start();
            if (fault == QLatin1String("deleted"))
                cups->addPrinter();
            if (fault == QLatin1String("disabled"))
                cups->admin(QStringLiteral("cupsenable"),
                            {QLatin1String(faults::Scheduler::printer)});
        });
        if (fault == QLatin1String("deleted"))
            QCOMPARE(cups->admin(QStringLiteral("lpadmin"),
                                 {QStringLiteral("-x"), QLatin1String(faults::Scheduler::printer)}),
                     0);
        else if (fault == QLatin1String("disabled"))
            QCOMPARE(cups->admin(QStringLiteral("cupsdisable"),
                                 {QLatin1String(faults::Scheduler::printer)}),
                     0);
        else if (fault == QLatin1String("stopped"))
            cups->stop();

        log = {};
        watchDestruction();
        const State before = stateOf(*registry);
        SaveDriver user(target);
        print();
        QVERIFY2(log.faults.isEmpty(), qPrintable(log.faults.join('\n')));

        // The message: the cause, the print system's words marked as its own,
        // and the offer beside the acknowledgement, which stays the default.
        QVERIFY(user.met.size() >= 2);
        const Met &message = user.met[0];
        QCOMPARE(message.kind, QStringLiteral("message"));
        QVERIFY2(message.text.startsWith(QStringLiteral("印刷できませんでした。")),
                 qPrintable(message.text));
        QVERIFY2(message.text.contains(QStringLiteral("PDFファイルとして保存できます")),
                 qPrintable(message.text));
        if (fault == QLatin1String("stopped"))
            QVERIFY2(message.text.contains(QStringLiteral("印刷システムからの応答（英語）：")),
                     qPrintable(message.text));
        QVERIFY2(!message.text.contains(QStringLiteral(": ")), qPrintable(message.text));
        QCOMPARE(message.buttons.size(), 2);
        QVERIFY(message.buttons.contains(QStringLiteral("PDFとして保存…")));
        QVERIFY(message.defaultButton != QStringLiteral("PDFとして保存…"));
        QCOMPARE(message.escapeButton, message.defaultButton);
        QCOMPARE(message.parent, static_cast<QWidget *>(s));
        QVERIFY(message.appModal);

        // The dialog: Qt's own, the screen's, modal, in the documents folder
        // (or home) with a name that says what the page is and when.
        const Met &dialog = user.met[1];
        QCOMPARE(dialog.kind, QStringLiteral("dialog"));
        QCOMPARE(dialog.text, QStringLiteral("PDFとして保存"));
        QVERIFY(!dialog.native);
        QVERIFY(dialog.appModal);
        QCOMPARE(dialog.parent, static_cast<QWidget *>(s));
        QCOMPARE(dialog.folder, QDir(startFolder).canonicalPath());
        const QString date = QDate::currentDate().toString(Qt::ISODate);
        const QString name = QStringLiteral("ヴェルモ_%1_%2.pdf").arg(s->windowTitle(), date);
        QCOMPARE(dialog.fileName, name);
        QVERIFY(!registry->handlerRunning());

        // Whatever happened, the screen is as after a print: buttons back, the
        // keyboard on 印刷, nothing else changed.
        QVERIFY(!s->button(QStringLiteral("cmdPrint"))->isHidden());
        QCOMPARE(s->focusWidget(), static_cast<QWidget *>(s->button(QStringLiteral("cmdPrint"))));
        QCOMPARE(registry->stackingOrder().last(), front);
        QCOMPARE(stateOf(*registry).totals, before.totals);
        QCOMPARE(stateOf(*registry).options, before.options);
        QCOMPARE(stateOf(*registry).loaded, before.loaded);
        // Nothing kept for the next run: Qt's dialog would write the folders it
        // saw into the user's settings (.config/QtProject.conf).
        QStringList made{QStringLiteral("saved")};
        if (folder == QLatin1String("documents"))
            made.prepend(QStringLiteral("Documents"));
        QCOMPARE(
            QDir(home.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            made);

        if (planted) {
            // Told with the cause and the path, offered again, and nothing left.
            QCOMPARE(user.met.size(), 4);
            const Met &error = user.met[2];
            QCOMPARE(error.kind, QStringLiteral("message"));
            QVERIFY2(error.text.startsWith(QStringLiteral("PDFを保存できませんでした。")),
                     qPrintable(error.text));
            QVERIFY2(error.text.contains(folder == QLatin1String("full")
                                             ? QStringLiteral("ディスクに空きがありません")
                                             : QStringLiteral("書き込")),
                     qPrintable(error.text));
            QVERIFY2(error.text.contains(target), qPrintable(error.text));
            QVERIFY(error.buttons.contains(QStringLiteral("PDFとして保存…")));
            QCOMPARE(user.met[3].kind, QStringLiteral("dialog"));
            QCOMPARE(user.met[3].folder, QDir(saveFolder).canonicalPath());
            QCOMPARE(user.met[3].fileName, QStringLiteral("page.pdf"));
            QCOMPARE(filesIn(saveFolder), QStringList());
            return;
        }
        QCOMPARE(user.met.size(), 2);
        QCOMPARE(filesIn(saveFolder), QStringList({QStringLiteral("page.pdf")}));

        // One A4 page in landscape, the screen's texts and no button.
        QCOMPARE(e2e::pdfPages(target), 1);
        const QSizeF size = e2e::pdfPageSize(target);
        QVERIFY2(qAbs(size.width() - 842) < 3 && qAbs(size.height() - 595) < 3,
                 qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
        auto flat = [](QString t) {
            static const QRegularExpression space(QStringLiteral("\\s"),
                                                  QRegularExpression::UseUnicodePropertiesOption);
            return t.remove(space).replace(QChar(0x301C), QChar(0xFF5E));
        };
        // In the order the page draws its text: each caption whole.
        const QString text = flat(e2e::run(QStringLiteral("pdftotext"),
                                           {QStringLiteral("-raw"), QStringLiteral("-enc"),
                                            QStringLiteral("UTF-8"), target, QStringLiteral("-")}));
        QString labels;
        int checked = 0;
        for (QWidget *w : s->controls())
            if (auto *label = qobject_cast<LabelControl *>(w);
                label && label->isVisible() && !flat(label->caption()).isEmpty()) {
                labels += flat(label->caption());
                QVERIFY2(text.contains(flat(label->caption())),
                         qPrintable(QStringLiteral("missing: ") + label->caption()));
                ++checked;
            }
        QVERIFY(checked >= 2);
        for (QWidget *w : s->controls())
            if (auto *button = qobject_cast<QPushButton *>(w)) {
                const QString caption = flat(button->text());
                QCOMPARE(text.count(caption), labels.count(caption));
            }

        // The page the working printer gets for the same screen.
        cupsSetServer(nullptr);
        const QStringList printedBefore = e2e::pdfsNow();
        velmo::test::MessageCatcher messages;
        print();
        QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.last()));
        const QString printed = e2e::waitForNewPdf(printedBefore);
        QVERIFY2(!printed.isEmpty(), "the printer got nothing");
        auto removePrinted = qScopeGuard([&] { QFile::remove(printed); });
        const double share = pageDifference(target, printed);
        QVERIFY2(share < 0.02, qPrintable(QString::number(share)));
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

    // A failed print's message is open, or the save dialog it offers; every
    // other window is clicked and pressed.
    void nothingRunsWhileAMessageIsOpen_data()
    {
        QTest::addColumn<bool>("dialog");
        QTest::newRow("message") << false;
        QTest::newRow("save dialog") << true;
    }
    void nothingRunsWhileAMessageIsOpen()
    {
        QFETCH(bool, dialog);
        finishTest();
        log = {};
        watchDestruction();
        cupsSetServer("/nonexistent/velmo-cups.sock");
        const State before = stateOf(*registry);
        State during;
        bool seen = false, running = false;
        std::optional<velmo::test::DialogAnswerer> answerer;
        answerer.emplace([&](QDialog &shown) {
            QWidget *modal = &shown;
            auto *box = qobject_cast<QMessageBox *>(modal);
            if (dialog && box) {
                for (QAbstractButton *b : box->buttons())
                    if (b->text() == QStringLiteral("PDFとして保存…"))
                        b->click();
                return;
            }
            if (!modal || (dialog && !qobject_cast<QFileDialog *>(modal)))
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
            if (auto *d = qobject_cast<QDialog *>(modal))
                d->reject();
        });
        screen("frmSaiten")->button(QStringLiteral("cmdPrint"))->click();
        answerer.reset();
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

int main(int argc, char **argv)
{
    // Before any thread: a mount namespace of this process alone, whose mounts
    // never reach the machine's. Only root may; the rows that need it say so.
    const bool privateMounts = ::unshare(CLONE_NEWNS) == 0 &&
                               ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    QApplication app(argc, argv);
    TestFaultsPrint test;
    test.privateMounts = privateMounts;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_faults_print.moc"
