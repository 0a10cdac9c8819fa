// A screen's window on a desktop smaller than its design: drawn at the largest
// scale that fits the work area, frame and title bar inside; where it fits, as
// it always was. The printed page stays the design at its own size.

#include "../e2e/e2e.h"
#include "desktop.h"
#include "fixture.h"
#include "scripteddesktop.h"
#include "support.h"

#include <QTemporaryFile>

using namespace velmo::ui;

namespace
{

using velmo::test::ScriptedDesktop;

// A desktop of given geometry, with the frame a window manager would draw.
std::unique_ptr<ScriptedDesktop> desktopOf(QRect screen, QRect work, QMargins frame)
{
    auto desktop = std::make_unique<ScriptedDesktop>();
    desktop->screen = screen;
    desktop->work = work;
    desktop->frame = frame;
    return desktop;
}

// What a window manager draws on a laptop: a title bar and thin borders.
const QMargins frame(1, 29, 1, 1);
// The two client areas of the designs at their own size, 96 dpi.
const QSizeF menuSize(651, 573), reportSize(1016, 741);

QRect framedAt(qreal scale, QSizeF client, const Desktop &d)
{
    const QSize size(qRound(client.width() * scale), qRound(client.height() * scale));
    return placedClient(size, d.screenArea(), d.workArea(), d.frameMargins())
        .marginsAdded(d.frameMargins());
}

QString pdfFile(const QByteArray &pdf, QTemporaryFile &file)
{
    file.setFileTemplate(QDir::tempPath() + QStringLiteral("/velmo-fit-XXXXXX.pdf"));
    file.open();
    file.write(pdf);
    file.flush();
    return file.fileName();
}

bool reddish(QColor c)
{
    return c.red() > 200 && c.green() < 120 && c.blue() < 120;
}

} // namespace

class TestFit : public velmo::test::TestCase
{
    Q_OBJECT
    fixture::Log log;

  private slots:
    void initTestCase() { installFonts(); }

    void placement_data()
    {
        QTest::addColumn<QSizeF>("client");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("work");
        QTest::addColumn<bool>("fullSize");
        const QRect laptop(0, 0, 1366, 768), tall(0, 0, 1280, 1024);
        QTest::newRow("report, laptop with a 40 px task bar")
            << reportSize << laptop << QRect(0, 0, 1366, 728) << false;
        QTest::newRow("report, laptop with a top bar")
            << reportSize << laptop << QRect(0, 27, 1366, 741) << false;
        QTest::newRow("report, laptop with nothing around")
            << reportSize << laptop << laptop << false;
        QTest::newRow("menu, laptop with a 40 px task bar")
            << menuSize << laptop << QRect(0, 0, 1366, 728) << true;
        QTest::newRow("report, 1280 x 1024") << reportSize << tall << tall << true;
        QTest::newRow("report, centred under a tall dock, fits once moved up")
            << reportSize << QRect(0, 0, 1280, 900) << QRect(0, 0, 1280, 780) << true;
        QTest::newRow("report, narrower than wide: a dock at the left")
            << reportSize << QRect(0, 0, 1024, 1024) << QRect(64, 0, 960, 1024) << false;
        QTest::newRow("menu, 640 x 480")
            << menuSize << QRect(0, 0, 640, 480) << QRect(0, 0, 640, 480) << false;
        QTest::newRow("report, second screen to the right")
            << reportSize << QRect(1366, 0, 1366, 768) << QRect(1366, 0, 1366, 728) << false;
    }
    void placement()
    {
        QFETCH(QSizeF, client);
        QFETCH(QRect, screen);
        QFETCH(QRect, work);
        QFETCH(bool, fullSize);
        const auto desktop = desktopOf(screen, work, frame);
        const qreal scale = fittingScale(client, work, frame);
        QCOMPARE(scale == 1, fullSize);
        QVERIFY(scale <= 1);
        // Frame and title bar inside the work area...
        const QRect framed = framedAt(scale, client, *desktop);
        QVERIFY2(work.contains(framed), qPrintable(QStringLiteral("%1,%2 %3 x %4")
                                                       .arg(framed.x())
                                                       .arg(framed.y())
                                                       .arg(framed.width())
                                                       .arg(framed.height())));
        // ...at the largest scale there is room for.
        if (!fullSize) {
            const QRect larger = framedAt(scale + 0.01, client, *desktop);
            QVERIFY(larger.width() > work.width() || larger.height() > work.height());
        }
        // Where centring already keeps it inside, it stays centred.
        QRect centred(QPoint(0, 0), client.toSize());
        centred.moveCenter(screen.center());
        if (fullSize && work.contains(centred.marginsAdded(frame)))
            QCOMPARE(framed.marginsRemoved(frame), centred);
    }

    // Every kind of control, drawn smaller: at its scaled place, still answering
    // clicks and keys; the canvas and the drawn text with it.
    void aScaledScreenKeepsItsDesignAndItsButtons()
    {
        const auto small = desktopOf(QRect(0, 0, 560, 500), QRect(0, 0, 560, 480), frame);
        ScreenRegistry registry(*small);
        fixture::define(registry, log);
        registry.show("frmMenu");
        QTest::mouseClick(registry.loaded("frmMenu")->button("cmdNext"), Qt::LeftButton);
        Screen *page = registry.loaded("frmPage");
        QVERIFY(page);
        const qreal s = page->scale();
        QVERIFY2(s < 0.85 && s > 0.7, qPrintable(QString::number(s)));
        QCOMPARE(page->size(), page->clientSizeAt(s));
        QVERIFY(small->workArea().contains(page->geometry().marginsAdded(frame)));

        // Each control at the design's place and size, times the scale.
        const Screen reference({.name = "frmPage", .design = fixture::pageDesign}, page->wording());
        for (QWidget *w : page->controls()) {
            const QRect at = w->geometry();
            const QRect full = reference.control(w->objectName())->geometry();
            QVERIFY2(std::abs(at.x() - full.x() * s) <= 1 && std::abs(at.y() - full.y() * s) <= 1 &&
                         std::abs(at.width() - full.width() * s) <= 2 &&
                         std::abs(at.height() - full.height() * s) <= 2,
                     qPrintable(w->objectName()));
        }

        // The canvas line from 3360,1680 to 9360,2640 twips, drawn smaller.
        QTRY_COMPARE(page->canvasLines().size(), 1);
        const QImage shown = page->grab().toImage();
        const QPoint middle(qRound((3360 + 9360) / 2 / 15.0 * s),
                            qRound((1680 + 2640) / 2 / 15.0 * s));
        bool onLine = false;
        for (int dy = -2; dy <= 2; ++dy)
            onLine = onLine || reddish(shown.pixelColor(middle + QPoint(0, dy)));
        QVERIFY(onLine);
        const QPoint fullMiddle((3360 + 9360) / 2 / 15, (1680 + 2640) / 2 / 15);
        QVERIFY(!reddish(shown.pixelColor(fullMiddle)));
        // The drawn text stays inside its box as it shrinks with it.
        QWidget *box = page->control("Picture1");
        QVERIFY(e2e::inkIn(shown, box->geometry()) > 0);

        // A click on an option at its scaled place chooses it; Space on a button presses it.
        OptionButton *third = page->option("optToi01", 3);
        QTest::mouseClick(third, Qt::LeftButton);
        QVERIFY(third->isChecked());
        page->button("cmdBack")->setFocus();
        QTest::keyClick(page->button("cmdBack"), Qt::Key_Space);
        QCOMPARE(registry.stackingOrder().last(), QStringLiteral("frmMenu"));
    }

    void thePrintedPageIsTheDesignAtItsOwnSize()
    {
        E2E_REQUIRE_POPPLER();
        const auto small = desktopOf(QRect(0, 0, 560, 500), QRect(0, 0, 560, 480), frame);
        const auto roomy = desktopOf(QRect(0, 0, 1280, 1024), QRect(0, 0, 1280, 1024), frame);
        QImage pages[2];
        for (int i = 0; i < 2; ++i) {
            ScreenRegistry registry(i == 0 ? *small : *roomy);
            fixture::define(registry, log);
            registry.show("frmPage");
            Screen *page = registry.loaded("frmPage");
            QTRY_COMPARE(page->canvasLines().size(), 1);
            QCOMPARE(page->scale() < 1, i == 0);
            const QRect before = page->control("Label1")->geometry();
            QTemporaryFile file;
            pages[i] = e2e::rasterise(pdfFile(renderScreenPdf(*page), file), 100);
            // And the window is drawn as before the print.
            QCOMPARE(page->control("Label1")->geometry(), before);
        }
        QVERIFY(!pages[0].isNull());
        QCOMPARE(pages[0], pages[1]);
    }
};

QTEST_MAIN(TestFit)
#include "tst_fit.moc"
