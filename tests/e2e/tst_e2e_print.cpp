/*
 * Clicks the print button of a fixture page and checks what reaches a CUPS queue, or which message
 * appears when printing cannot work. Each test builds its own screen registry and lists the
 * spooled pages before the click, so that a new page can be told from older ones. The success test
 * turns that page into an image and looks for ink at places given in the screen's client pixels.
 * The failure test breaks one thing per data row, and the scope guard or cleanupEach puts it back.
 */
#include "../framework/fixture.h"
#include "dialogs.h"
#include "e2e.h"
#include "support.h"

#include <cups/cups.h>

using namespace velmo::ui;

// Printing through a real CUPS scheduler, the test's own, whose default queue
// keeps every page it gets.
class TestE2EPrint : public velmo::test::TestCase
{
    Q_OBJECT
    QtDesktop desktop;
    // Declared after desktop, from which it is built, so it is destroyed first.
    std::unique_ptr<ScreenRegistry> registry;
    fixture::Log log;

    Screen *page()
    {
        registry->show("frmPage");
        return registry->loaded("frmPage");
    }

  private:
    void initEach() override
    {
        registry = std::make_unique<ScreenRegistry>(desktop);
        fixture::define(*registry, log);
    }

    void cleanupEach() override
    {
        // The null server returns CUPS to its default, and without LPDEST the default queue
        // applies again; otherwise a fault set by one data row would reach the next.
        registry.reset();
        cupsSetServer(nullptr);
        qunsetenv("LPDEST");
    }

  private slots:
    void initTestCase()
    {
        // A skip here returns before the fonts are installed and makes Qt Test skip the remaining
        // tests too.
        E2E_REQUIRE_SERVICES();
        installFonts();
    }

    void theJobArrivesWithoutButtons()
    {
        Screen *screen = page();
        const QStringList before = e2e::pdfsNow();
        velmo::test::MessageCatcher messages;
        screen->button("cmdPrint")->click();
        QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.last()));
        QVERIFY(screen->control("cmdPrint")->isVisible());
        QVERIFY(screen->control("cmdBack")->isVisible());

        const QString pdf = e2e::waitForNewPdf(before);
        QVERIFY2(!pdf.isEmpty(), "the printer got nothing");
        QCOMPARE(e2e::pdfPages(pdf), 1);
        // A4; the spooler may turn our landscape page upright with its content rotated.
        QSizeF size = e2e::pdfPageSize(pdf);
        QImage raster = e2e::rasterise(pdf, 100);
        // A page of 595 x 842 points becomes 842 x 595, and its image turns with it, so that the
        // positions below hold for either orientation.
        if (size.width() < size.height()) {
            size.transpose();
            raster = raster.transformed(QTransform().rotate(90));
        }
        QVERIFY2(qAbs(size.width() - 842) < 3 && qAbs(size.height() - 595) < 3,
                 qPrintable(QString("%1 x %2").arg(size.width()).arg(size.height())));
        // Takes size by reference, after any swap above. Threshold 250 counts even faint grey as
        // ink, while the default of 160 counts only dark pixels.
        auto at = [&](QPointF p) { return e2e::pagePoint(screen->size(), size, 100, p); };
        // Both hidden buttons left the background; the labels and the drawn text are there.
        QCOMPARE(e2e::inkIn(raster, QRectF(at({28, 528}), at({28 + 77, 528 + 33})).toRect(), 250),
                 0);
        QCOMPARE(e2e::inkIn(raster, QRectF(at({112, 528}), at({112 + 77, 528 + 33})).toRect(), 250),
                 0);
        QVERIFY(e2e::inkIn(raster, QRectF(at({164, 16}), at({270, 32})).toRect()) > 20);
        QVERIFY(e2e::inkIn(raster, QRectF(at({224, 200}), at({320, 232})).toRect()) > 20);
    }

    void failuresAreToldAndTheButtonsComeBack_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("cause");
        QTest::newRow("no server") << "server"
                                   << "印刷サーバーに接続できません";
        QTest::newRow("no default printer") << "nodefault"
                                            << "既定のプリンターが設定されていません";
        QTest::newRow("printer stopped") << "disable"
                                         << "停止しています";
        QTest::newRow("printer rejecting jobs") << "reject"
                                                << "受け付けていません";
    }
    void failuresAreToldAndTheButtonsComeBack()
    {
        QFETCH(QString, fault);
        QFETCH(QString, cause);
        Screen *screen = page();
        const QString printer = qEnvironmentVariable("VELMO_PRINTER");
        // The fault must be in place before the click. LPDEST overrides the default destination,
        // here with a queue that does not exist; cupsdisable stops the queue from printing,
        // cupsreject makes it refuse new jobs.
        if (fault == "server")
            cupsSetServer("/nonexistent/velmo-cups.sock");
        else if (fault == "nodefault")
            qputenv("LPDEST", "velmo-no-such-printer");
        else if (fault == "disable")
            QCOMPARE(QProcess::execute("cupsdisable", {printer}), 0);
        else if (fault == "reject")
            QCOMPARE(QProcess::execute("cupsreject", {printer}), 0);
        // A failed check returns from the test at once, so the queue is restored by a guard rather
        // than by closing lines; left stopped, it would spoil later rows.
        auto restore = qScopeGuard([&] {
            if (fault == "disable")
                QProcess::execute("cupsenable", {printer});
            if (fault == "reject")
                QProcess::execute("cupsaccept", {printer});
        });

        const QStringList before = e2e::pdfsNow();
        velmo::test::MessageCatcher messages;
        screen->button("cmdPrint")->click();
        QCOMPARE(messages.texts().size(), 1);
        const QString message = messages.last();
        QVERIFY2(message.startsWith(QStringLiteral("印刷できませんでした。")), qPrintable(message));
        QVERIFY2(message.contains(cause), qPrintable(message));
        QVERIFY(screen->control("cmdPrint")->isVisible());
        QVERIFY(screen->control("cmdBack")->isVisible());
        QVERIFY(!registry->handlerRunning());

        // Still works as before: the other button answers, and nothing was printed.
        screen->button("cmdBack")->click();
        QVERIFY(registry->isLoaded("frmMenu"));
        // A fixed wait: nothing is to come, so there is nothing to wait for.
        QTest::qWait(300);
        // Compares the whole list, so a late page would show up as an extra entry.
        QCOMPARE(e2e::pdfsNow(), before);
    }
};

QTEST_MAIN(TestE2EPrint)
#include "tst_e2e_print.moc"
