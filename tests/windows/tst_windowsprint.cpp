// Printing on Windows: the spooler's states in the words the user reads, the
// page offered as the same PDF as on Linux where there is no printer, a page
// on the default printer with no dialog, and a job the printer refuses. run.py
// runs the last two with the private CUPS queue Wine's spooler prints to,
// accepting jobs and then refusing them (VELMO_TEST_PRINTER). And the saved
// page where another program holds the file for a moment.

#include "../framework/fixture.h"
#include "printing.h"
#include "savefile.h"
#include "scripteddesktop.h"
#include "spooler.h"
#include "support.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <windows.h>

#include <chrono>
#include <thread>

using namespace velmo::ui;

namespace
{

// A PDF without its time of making, which two renderings of a page differ in.
QByteArray timeless(QByteArray pdf)
{
    static const QRegularExpression stamp(QStringLiteral("/CreationDate \\(D:[^)]*\\)"));
    return QString::fromLatin1(pdf).remove(stamp).toLatin1();
}

// What the session's default printer does with a job: "accepting",
// "refusing", or nothing where there is no printer.
QString printerSession()
{
    return qEnvironmentVariable("VELMO_TEST_PRINTER");
}

} // namespace

class TestWindowsPrint : public velmo::test::TestCase
{
    Q_OBJECT
    std::unique_ptr<velmo::test::ScriptedDesktop> desktop;
    std::unique_ptr<ScreenRegistry> registry;
    fixture::Log log;

    Screen &page()
    {
        registry->show("frmPage");
        return *registry->loaded("frmPage");
    }

  private:
    void initEach() override
    {
        log = {};
        desktop = std::make_unique<velmo::test::ScriptedDesktop>();
        registry = std::make_unique<ScreenRegistry>(*desktop);
        fixture::define(*registry, log);
    }

    void cleanupEach() override
    {
        registry.reset();
        velmo::test::settle();
        desktop.reset();
    }

  private slots:
    void initTestCase() { installFonts(); }

    void spoolerStatesAreToldAsTheUserReadsThem_data()
    {
        QTest::addColumn<quint32>("status");
        QTest::addColumn<quint32>("attributes");
        QTest::addColumn<QString>("cause"); // empty: it prints
        QTest::addColumn<QString>("detail");
        const QString p = QStringLiteral("プリンター「事務室」");
        QTest::newRow("ready") << 0u << 0u << QString() << QString();
        QTest::newRow("busy, printing, warming up, toner low")
            << (0x200u | 0x400u | 0x10000u | 0x20000u) << 0u << QString() << QString();
        QTest::newRow("paused") << 0x1u << 0u << p + "は一時停止しています。"
                                << "PRINTER_STATUS_PAUSED";
        QTest::newRow("offline") << 0x80u << 0u
                                 << p + "はオフラインです。電源とケーブルを確かめてください。"
                                 << "PRINTER_STATUS_OFFLINE";
        QTest::newRow("used offline")
            << 0u << 0x400u << p + "はオフラインです。電源とケーブルを確かめてください。"
            << "PRINTER_ATTRIBUTE_WORK_OFFLINE";
        QTest::newRow("not available")
            << 0x1000u << 0u << p + "はオフラインです。電源とケーブルを確かめてください。"
            << "PRINTER_STATUS_NOT_AVAILABLE";
        QTest::newRow("error") << 0x2u << 0u << p + "はエラーの状態です。"
                               << "PRINTER_STATUS_ERROR";
        QTest::newRow("out of paper")
            << (0x2u | 0x10u) << 0u << p + "はエラーの状態です：用紙がありません。"
            << "PRINTER_STATUS_ERROR, PRINTER_STATUS_PAPER_OUT";
        QTest::newRow("paper jam") << 0x8u << 0u << p + "はエラーの状態です：紙が詰まっています。"
                                   << "PRINTER_STATUS_PAPER_JAM";
        QTest::newRow("door open")
            << 0x400000u << 0u << p + "はエラーの状態です：カバーが開いています。"
            << "PRINTER_STATUS_DOOR_OPEN";
        QTest::newRow("no toner") << 0x40000u << 0u
                                  << p + "はエラーの状態です：トナー（インク）がありません。"
                                  << "PRINTER_STATUS_NO_TONER";
        // The state that keeps the page longest is told: offline before paused,
        // paused before the paper.
        QTest::newRow("paused and offline")
            << (0x1u | 0x80u) << 0u << p + "はオフラインです。電源とケーブルを確かめてください。"
            << "PRINTER_STATUS_PAUSED, PRINTER_STATUS_OFFLINE";
        QTest::newRow("paused, out of paper")
            << (0x1u | 0x10u) << 0u << p + "は一時停止しています。"
            << "PRINTER_STATUS_PAUSED, PRINTER_STATUS_PAPER_OUT";
        QTest::newRow("being deleted") << 0x4u << 0u << p + "は削除されるところです。"
                                       << "PRINTER_STATUS_PENDING_DELETION";
    }
    void spoolerStatesAreToldAsTheUserReadsThem()
    {
        QFETCH(quint32, status);
        QFETCH(quint32, attributes);
        QFETCH(QString, cause);
        QFETCH(QString, detail);
        const auto problem = spoolerProblem(QStringLiteral("事務室"), {status, attributes});
        QCOMPARE(problem.has_value(), !cause.isEmpty());
        if (problem) {
            QCOMPARE(problem->cause, cause);
            QCOMPARE(problem->detail, detail);
        }
    }

    // No printer: the cause, and the page to keep, the same PDF as Linux saves.
    void withoutAPrinterThePageIsOffered()
    {
        if (!printerSession().isEmpty())
            QSKIP("this session has a printer");
        Screen &screen = page();
        const PrintResult result = PrintForm(screen);
        QVERIFY(!result.ok);
        QCOMPARE(result.message,
                 QStringLiteral("印刷できませんでした。\n既定のプリンターが設定されていません。"));
        QVERIFY(result.page.startsWith("%PDF-"));
        QCOMPARE(timeless(result.page), timeless(renderScreenPdf(screen)));
    }

    // The default printer: one job, no dialog, the screen as it was.
    void theDefaultPrinterGetsThePage()
    {
        if (printerSession() != QLatin1String("accepting"))
            QSKIP("needs the printer of run.py's printing session");
        const QDir pages(qEnvironmentVariable("VELMO_WINE_PAGES"));
        QVERIFY(pages.exists());
        const int before = int(pages.entryList({"job-*.pdf"}).size());
        Screen &screen = page();
        const QRect label = screen.control("Label1")->geometry();
        const PrintResult result = PrintForm(screen);
        QVERIFY2(result.ok, qPrintable(result.message));
        QVERIFY(result.page.isEmpty());
        QCOMPARE(screen.control("Label1")->geometry(), label);
        QTRY_VERIFY_WITH_TIMEOUT(pages.entryList({"job-*.pdf"}).size() == before + 1, 60000);
    }

    // A queue that refuses jobs: the spooler takes the page and fails it at its
    // end; that is told, and the page is offered.
    void aRefusedJobIsToldAndThePageOffered()
    {
        if (printerSession() != QLatin1String("refusing"))
            QSKIP("needs the refusing printer of run.py's printing session");
        Screen &screen = page();
        const PrintResult result = PrintForm(screen);
        QVERIFY(!result.ok);
        QVERIFY2(
            result.message.startsWith(QStringLiteral(
                "印刷できませんでした。\nプリンター「PDF」が印刷ジョブを受け付けませんでした。")),
            qPrintable(result.message));
        QCOMPARE(timeless(result.page), timeless(renderScreenPdf(screen)));
    }

    // The saved page, where another program (a virus scanner, the indexer)
    // holds the file it replaces: for a moment it is saved all the same, for
    // good the user is told why.
    void aFileHeldByAnotherProgramIsSavedOnceFree_data()
    {
        QTest::addColumn<int>("heldMs");
        QTest::addColumn<bool>("saved");
        QTest::newRow("held for a moment") << 400 << true;
        QTest::newRow("held for good") << -1 << false;
    }

    void aFileHeldByAnotherProgramIsSavedOnceFree()
    {
        QFETCH(int, heldMs);
        QFETCH(bool, saved);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ヴェルモ_プロフィール.pdf"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
        old.close();
        // Opened as a scanner opens it: no sharing, so it can be neither
        // replaced nor renamed over.
        HANDLE held = CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), GENERIC_READ, 0,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
        QVERIFY(held != INVALID_HANDLE_VALUE);
        std::thread release;
        if (heldMs >= 0)
            release = std::thread([held, heldMs] {
                std::this_thread::sleep_for(std::chrono::milliseconds(heldMs));
                CloseHandle(held);
            });
        const std::optional<QString> problem = saveFile(path, QByteArrayLiteral("%PDF-new"));
        if (release.joinable())
            release.join();
        else
            CloseHandle(held);
        QFile after(path);
        QVERIFY(after.open(QIODevice::ReadOnly));
        if (saved) {
            QVERIFY2(!problem, qPrintable(problem.value_or(QString())));
            QCOMPARE(after.readAll(), QByteArrayLiteral("%PDF-new"));
        } else {
            QVERIFY(problem);
            QCOMPARE(
                *problem,
                QStringLiteral("ほかのプログラムがこのファイルを開いているため、書き込めません。"));
            QCOMPARE(after.readAll(), QByteArrayLiteral("old"));
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()});
    }
};

QTEST_MAIN(TestWindowsPrint)
#include "tst_windowsprint.moc"
