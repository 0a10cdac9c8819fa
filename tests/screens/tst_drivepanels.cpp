#include "results_fixture.h"
#include "support.h"

#include "content.h"
#include "units.h"

using namespace velmo;
using namespace velmo::ui;
using results::settle;

namespace
{

bool inkIn(const QImage &image, QRect area)
{
    area &= image.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                return true;
    return false;
}

} // namespace

class TestDrivePanels : public velmo::test::TestCase
{
    Q_OBJECT
    std::unique_ptr<velmo::test::ScriptedDesktop> desktop;
    std::unique_ptr<ScreenRegistry> registry;

  private:
    void initEach() override
    {
        desktop = std::make_unique<velmo::test::ScriptedDesktop>();
        registry = results::makeRegistry(*desktop);
    }

    void cleanupEach() override
    {
        registry.reset();
        settle();
        desktop.reset();
    }

  private slots:
    void initTestCase() { installFonts(); }

    // Load draws each block once: one run per text line, each at the left edge
    // and one em below the line before, blank lines included, in 明朝 12 pt.
    void loadDrawsEachBlockOnce_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("block");
        for (const screens::DrivePanel &p : screens::drivePanels())
            QTest::newRow(qPrintable(QStringLiteral("%1.%2").arg(p.screen, p.box)))
                << p.screen << p.box << p.block;
    }
    void loadDrawsEachBlockOnce()
    {
        QFETCH(QString, screen);
        QFETCH(QString, box);
        QFETCH(QString, block);
        Screen &s = registry->screen(screen);
        QVERIFY(!s.isVisible()); // drawn before the report is first shown
        PictureBox *picture = s.pictureBox(box);
        QVERIFY(picture);
        QVERIFY(!picture->autoRedraw());
        QCOMPARE(QFontInfo(picture->drawingFont()).family(), QStringLiteral("IPAMincho"));
        QCOMPARE(picture->drawingFont().pointSizeF(), 12.0);
        QVERIFY(!picture->drawingFont().bold() && !picture->drawingFont().italic());

        const QStringList lines = content::lines(block);
        QList<PictureBox::Run> expected;
        for (int i = 0; i < lines.size(); ++i)
            if (!lines[i].isEmpty())
                expected.append({picture->drawingFont(), QPointF(0, 16.0 * i), lines[i]});
        const auto &runs = picture->persistentRuns();
        QCOMPARE(runs.size(), expected.size());
        for (int i = 0; i < runs.size(); ++i) {
            QCOMPARE(runs[i].text, expected[i].text);
            QCOMPARE(runs[i].origin, expected[i].origin);
        }
        // Bringing it to the front draws nothing more.
        registry->show(screen);
        registry->show("frmBunseki");
        registry->show(screen);
        QCOMPARE(picture->persistentRuns().size(), expected.size());
    }

    void drawnTextSurvivesBeingCovered()
    {
        registry->show("frmIyokuHigh");
        Screen &s = *registry->loaded("frmIyokuHigh");
        const QImage before = s.pictureBox("Picture2")->grab().toImage();
        QVERIFY(inkIn(before, before.rect()));
        s.hide(); // drops whatever was not drawn persistently
        registry->show("frmIyokuHigh");
        QCOMPARE(s.pictureBox("Picture2")->grab().toImage(), before);
    }

    // A line wider than its box is neither wrapped nor moved: the box cuts it.
    void theBoxCutsWhatPassesItsEdge()
    {
        QWidget window;
        auto *box = new PictureBox(&window);
        box->setBackColor(Qt::white);
        box->setGeometry(0, 0, 88, 64);                    // five and a half ems at 12 pt
        const QString squares = QStringLiteral("■■■■■■■"); // ink across each cell
        screens::drawBlock(*box, squares + QStringLiteral("\r\n\r\n■"));
        QCOMPARE(box->persistentRuns().size(), 2);
        QCOMPARE(box->persistentRuns()[0].text, squares);

        const QImage image = box->grab().toImage();
        QCOMPARE(image.size(), QSize(88, 64));
        QVERIFY(inkIn(image, QRect(80, 0, 8, 16)));   // the sixth cell, cut in half
        QVERIFY(inkIn(image, QRect(84, 0, 4, 16)));   // right up to the edge
        QVERIFY(!inkIn(image, QRect(0, 16, 88, 16))); // nothing wrapped onto line 2
        QVERIFY(inkIn(image, QRect(0, 32, 16, 16)));  // line 3 as drawn
        QVERIFY(!inkIn(image, QRect(16, 32, 72, 32)));
    }
};

QTEST_MAIN(TestDrivePanels)
#include "tst_drivepanels.moc"
