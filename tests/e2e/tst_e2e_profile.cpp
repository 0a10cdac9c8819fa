// One test on a real display: start, answer, finish, look at the profile as the
// X server shows it, then print it to the default printer and read the page.

#include "dialogs.h"
#include "e2e.h"
#include "registry.h"
#include "scales.h"
#include "screen.h"
#include "screens.h"
#include "support.h"
#include "units.h"
#include "x11.h"
#include "x11desktop.h"

#include <array>

using namespace velmo;
using namespace velmo::ui;

namespace
{

// Options of each scale's item on pages 1..6; 0 leaves it open.
constexpr std::array<std::array<int, 6>, 7> answers{{
    {1, 5, 1, 5, 1, 5}, // drive 30
    {1, 5, 1, 5, 1, 5}, // assertiveness 6
    {1, 5, 1, 5, 3, 1}, // sensitivity 24
    {4, 2, 4, 2, 4, 2}, // tension control 12
    {1, 5, 1, 5, 1, 0}, // trust 25
    {5, 1, 5, 1, 4, 2}, // responsibility 8
    {3, 3, 3, 3, 3, 3}, // discipline 18
}};
constexpr std::array<int, 7> totals{30, 6, 24, 12, 25, 8, 18};
// 2160 + 240 * total, in twips.
constexpr std::array<int, 7> pointX{9360, 3600, 7920, 5040, 8160, 4080, 6480};

bool isProfileRed(QRgb p)
{
    return qRed(p) > 150 && qGreen(p) < 110 && qBlue(p) < 110;
}

// Where the line crosses pixel row y of the client area, from the design's twips.
qreal lineXAt(qreal y)
{
    for (int seg = 0; seg < 6; ++seg) {
        const qreal y1 = twipsToPxF(1680 + 960 * seg), y2 = twipsToPxF(1680 + 960 * (seg + 1));
        if (y >= y1 && y <= y2)
            return twipsToPxF(pointX[seg]) +
                   (twipsToPxF(pointX[seg + 1]) - twipsToPxF(pointX[seg])) * (y - y1) / (y2 - y1);
    }
    return -1;
}

} // namespace

class TestE2EProfile : public velmo::test::TestCase
{
    Q_OBJECT
    X11Desktop desktop;
    std::unique_ptr<ScreenRegistry> registry;

    Screen *front()
    {
        const QStringList order = registry->stackingOrder();
        return order.isEmpty() ? nullptr : registry->loaded(order.last());
    }

  private:
    void initEach() override
    {
        mjBunseki::resetTotals();
        registry = std::make_unique<ScreenRegistry>(desktop);
        velmo::screens::defineAll(*registry);
    }

    void cleanupEach() override
    {
        const QList<xcb_window_t> windows = velmo::test::x11::ownWindows();
        registry.reset();
        // The next test starts on a desktop that holds none of these windows.
        QTRY_VERIFY(velmo::test::x11::letGo(windows));
    }

  private slots:
    void initTestCase()
    {
        E2E_REQUIRE_SERVICES();
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        installFonts();
    }

    void aFinishedTestIsDrawnAndPrinted()
    {
        registry->show(QStringLiteral("frmBunseki"));
        Screen *menu = registry->loaded(QStringLiteral("frmBunseki"));
        QVERIFY(QTest::qWaitForWindowActive(menu));
        QCOMPARE(QApplication::focusWidget(), menu->control("cmdIyoku"));
        QTest::mouseClick(menu->button("cmdVelmo"), Qt::LeftButton);

        // One item is left open on purpose: the question names it, and the
        // player scores anyway.
        QStringList asked;
        QTimer answerer;
        answerer.setInterval(10);
        connect(&answerer, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isActiveWindow() || asked.contains(box->text()))
                return;
            for (QAbstractButton *b : box->buttons())
                if (b->text() == QStringLiteral("このまま採点する")) {
                    asked << box->text();
                    QTest::mouseClick(b, Qt::LeftButton);
                }
        });
        answerer.start();
        for (int p = 1; p <= 6; ++p) {
            Screen *page = front();
            QCOMPARE(page->objectName(), QStringLiteral("frmKIVO%1").arg(p));
            QVERIFY(QTest::qWaitForWindowActive(page));
            for (int k = 1; k <= 7; ++k)
                if (const int i = answers[k - 1][p - 1])
                    QTest::mouseClick(page->control(QStringLiteral("optToi0%1(%2)").arg(k).arg(i)),
                                      Qt::LeftButton);
            QTest::mouseClick(page->button("cmdGo"), Qt::LeftButton);
        }
        QTRY_COMPARE(asked.size(), 1);
        answerer.stop();
        QVERIFY2(asked[0].contains(QStringLiteral("６ページの問５")), qPrintable(asked[0]));
        for (Scale s : allScales())
            QCOMPARE(mjBunseki::total(s), totals[std::size_t(scaleNumber(s) - 1)]);

        Screen *profile = registry->loaded(QStringLiteral("frmSaiten"));
        QVERIFY(profile);
        QVERIFY(QTest::qWaitForWindowActive(profile));
        QTRY_COMPARE(profile->canvasLines().size(), 18);
        QCOMPARE(QApplication::focusWidget(), profile->control("cmdPrint"));

        // The window as the X server has it: near each row the red line stands at
        // 2160 + 240 * total twips, and nowhere else on that pixel row.
        QImage shot;
        const auto grab = [&] {
            shot = QGuiApplication::primaryScreen()->grabWindow(profile->winId()).toImage();
            shot.setDevicePixelRatio(1);
            return shot.size() == profile->size() * profile->devicePixelRatio();
        };
        const qreal dpr = profile->devicePixelRatio();
        const QPoint firstRow =
            QPointF(lineXAt(twipsToPxF(1680) + 3), twipsToPxF(1680) + 3).toPoint() * dpr;
        // A loaded machine may take a while to put the drawn window on the screen.
        const bool drawn =
            QTest::qWaitFor([&] { return grab() && isProfileRed(shot.pixel(firstRow)); }, 20000);
        QVERIFY2(drawn,
                 qPrintable(QStringLiteral("shot %1x%2 of a %3x%4 window at %5,%6; "
                                           "pixel %7 at %8,%9; exposed %10")
                                .arg(shot.width())
                                .arg(shot.height())
                                .arg(profile->width())
                                .arg(profile->height())
                                .arg(profile->x())
                                .arg(profile->y())
                                .arg(shot.valid(firstRow) ? QColor(shot.pixel(firstRow)).name()
                                                          : QStringLiteral("none"))
                                .arg(firstRow.x())
                                .arg(firstRow.y())
                                .arg(profile->windowHandle()->isExposed())));
        for (int row = 0; row < 7; ++row) {
            const qreal rowY = twipsToPxF(1680 + 960 * row);
            for (qreal y : {rowY - 3, rowY + 3}) {
                if ((row == 0 && y < rowY) || (row == 6 && y > rowY))
                    continue;
                const qreal x = lineXAt(y);
                const qreal run =
                    qAbs(lineXAt(y + 1) - lineXAt(y - 1)) / 2; // slant across one pixel row
                QList<int> red;
                for (int column = 0; column < shot.width(); ++column)
                    if (isProfileRed(shot.pixel(column, int(y * dpr))))
                        red << column;
                QVERIFY2(!red.isEmpty(), qPrintable(QStringLiteral("row %1: no line").arg(row)));
                for (int column : red)
                    QVERIFY2(qAbs(column / dpr - x) <= run / 2 + 1.5,
                             qPrintable(QStringLiteral("row %1: red at %2, line at %3")
                                            .arg(row)
                                            .arg(column / dpr)
                                            .arg(x)));
            }
        }

        // Print: no message, both buttons back, the profile still in front.
        const QStringList before = e2e::pdfsNow();
        velmo::test::MessageCatcher messages;
        QTest::mouseClick(profile->button("cmdPrint"), Qt::LeftButton);
        QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.last()));
        QVERIFY(profile->control("cmdPrint")->isVisible());
        QVERIFY(profile->control("cmdHoukoku")->isVisible());
        QCOMPARE(front(), profile);

        const QString pdf = e2e::waitForNewPdf(before);
        QVERIFY2(!pdf.isEmpty(), "the printer got nothing");
        QCOMPARE(e2e::pdfPages(pdf), 1);

        // A4; the spooler may turn the landscape page upright with its content rotated.
        const int dpi = 100;
        QSizeF size = e2e::pdfPageSize(pdf);
        QImage raster = e2e::rasterise(pdf, dpi);
        QVERIFY(!raster.isNull());
        if (size.width() < size.height()) {
            size.transpose();
            raster = raster.transformed(QTransform().rotate(90));
        }
        raster = raster.convertToFormat(QImage::Format_RGB32);
        const QSize client = profile->size();
        auto at = [&](qreal x, qreal y) { return e2e::pagePoint(client, size, dpi, {x, y}); };
        auto area = [&](int left, int top, int width, int height) {
            return QRectF(at(twipsToPxF(left), twipsToPxF(top)),
                          at(twipsToPxF(left + width), twipsToPxF(top + height)))
                .toRect();
        };

        // Where the buttons stood, only the background.
        QCOMPARE(e2e::inkIn(raster, area(420, 7920, 1155, 495), 250), 0);
        QCOMPARE(e2e::inkIn(raster, area(1680, 7920, 1155, 495), 250), 0);
        // The headings, every score and scale name, the axis numbers, the grid's rules.
        QVERIFY(e2e::inkIn(raster, area(120, 120, 4155, 285)) > 50);
        QVERIFY(e2e::inkIn(raster, area(900, 600, 1530, 240)) > 30);
        for (int row = 0; row < 7; ++row) {
            const int y = 1680 + 960 * row - (row == 4 ? 60 : 0); // the trust row sits higher
            QVERIFY2(e2e::inkIn(raster, area(660, y - 300, 435, 315)) > 10, "score");
            QVERIFY2(e2e::inkIn(raster, area(1440, y - 240, 1230, 240)) > 20, "name");
        }
        for (int left : {3360, 4500, 5700, 6900, 8100, 9300})
            QVERIFY2(e2e::inkIn(raster, area(left, 480, 180, 180)) > 3, "axis number");
        QVERIFY(e2e::inkIn(raster, area(3500, 660, 1000, 120)) > 5);  // top border
        QVERIFY(e2e::inkIn(raster, area(3300, 3000, 120, 1000)) > 5); // score 5 rule
        QVERIFY(e2e::inkIn(raster, area(3500, 8340, 1000, 120)) > 5); // bottom border
        // The red line beside every row's point.
        for (int row = 0; row < 7; ++row) {
            const qreal y = twipsToPxF(1680 + 960 * row) + (row == 6 ? -4 : 4);
            const QPointF centre = at(lineXAt(y), y);
            int red = 0;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -6; dx <= 6; ++dx) {
                    const QPoint p = centre.toPoint() + QPoint(dx, dy);
                    red += raster.rect().contains(p) && isProfileRed(raster.pixel(p));
                }
            QVERIFY2(red > 0,
                     qPrintable(QStringLiteral("no red line on the page at row %1").arg(row)));
        }
    }
};

QTEST_MAIN(TestE2EProfile)
#include "tst_e2e_profile.moc"
