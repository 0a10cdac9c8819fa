#include "dialogs.h"
#include "e2e.h"
#include "support.h"
#include "x11desktop.h"

#include "content.h"
#include "drivepanels.h"
#include "printing.h"
#include "registry.h"
#include "scales.h"
#include "screen.h"
#include "screens.h"
#include "units.h"

#include <QTemporaryFile>

using namespace velmo;
using namespace velmo::ui;

namespace
{

using velmo::test::settle;

// Text without blanks, since the extracted page breaks and spaces lines its own
// way; the face draws ～ (U+FF5E) with the glyph of 〜 (U+301C), which is what
// comes back.
QString compact(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    text.remove(QChar(0x3000));
    text.replace(QChar(0xFF5E), QChar(0x301C));
    return text;
}

struct Page {
    QString sent;  // text of the document handed to the printer, compacted
    QImage raster; // the page as the printer got it
    QSizeF size;   // points, landscape
};

// Pixels that are clearly coloured, as the clip-art is and text is not.
int colouredIn(const QImage &image, QRect area)
{
    int n = 0;
    area &= image.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (QColor(image.pixel(x, y)).hsvSaturation() > 80)
                ++n;
    return n;
}

} // namespace

// Printing a drive report and an explanation on the real desktop.
class TestE2EReports : public velmo::test::TestCase
{
    Q_OBJECT
    X11Desktop desktop;
    std::unique_ptr<ScreenRegistry> registry;
    static constexpr int dpi = 100;

    // Presses the screen's "印刷" and reads the page that arrives.
    bool printPage(Screen &screen, Page &page)
    {
        const QStringList before = e2e::pdfsNow();
        velmo::test::MessageCatcher messages;
        QTest::mouseClick(screen.control("cmdPrint"), Qt::LeftButton);
        if (!messages.texts().isEmpty()) {
            qWarning("%s", qPrintable(messages.last()));
            return false;
        }
        const QString pdf = e2e::waitForNewPdf(before);
        if (pdf.isEmpty() || e2e::pdfPages(pdf) != 1)
            return false;
        // The page the printer got is the program's own PDF: its text is text.
        page.sent = compact(e2e::pdfText(pdf));
        page.size = e2e::pdfPageSize(pdf);
        page.raster = e2e::rasterise(pdf, dpi);
        // The spooler may turn a landscape page upright with its content rotated.
        if (page.size.width() < page.size.height()) {
            page.size.transpose();
            page.raster = page.raster.transformed(QTransform().rotate(90));
        }
        return !page.raster.isNull();
    }

    // A rectangle of the client area on the page.
    QRect onPage(const Screen &screen, const Page &page, QRect r) const
    {
        auto at = [&](QPoint p) {
            return e2e::pagePoint(screen.size(), page.size, dpi, QPointF(p)).toPoint();
        };
        return QRect(at(r.topLeft()), at(r.bottomRight() + QPoint(1, 1)) - QPoint(1, 1));
    }
    QRect onPage(const Screen &screen, const Page &page, QWidget *control) const
    {
        return onPage(screen, page, control->geometry());
    }

    // Ink where each line stands, none where an empty line stands.
    void checkLines(const Screen &screen, const Page &page, QPoint origin, const QFont &font,
                    const QStringList &lines, qreal pitch, int clipWidth)
    {
        for (int i = 0; i < lines.size(); ++i) {
            const int width =
                std::min(clipWidth, int(LabelLayout::compute(lines[i], font, 0).naturalWidth()));
            const QRect line(origin + QPoint(0, int(pitch * i) + 2), QSize(std::max(width, 8), 12));
            const int ink = e2e::inkIn(page.raster, onPage(screen, page, line), 200);
            if (lines[i].isEmpty())
                QVERIFY2(ink == 0, qPrintable(QStringLiteral("empty line %1 has ink").arg(i + 1)));
            else
                QVERIFY2(ink > 4 * compact(lines[i]).size(),
                         qPrintable(QStringLiteral("line %1: %2").arg(i + 1).arg(lines[i])));
        }
    }

    void checkButtonsLeftNoTrace(const Screen &screen, const Page &page, const QStringList &buttons)
    {
        for (const QString &name : buttons) {
            QCOMPARE(e2e::inkIn(page.raster, onPage(screen, page, screen.control(name)), 250), 0);
            QVERIFY(screen.control(name)->isVisible());
        }
    }

  private:
    void initEach() override
    {
        registry = std::make_unique<ScreenRegistry>(desktop);
        screens::defineAll(*registry);
        registry->show(QStringLiteral("frmBunseki"));
    }

    void cleanupEach() override
    {
        registry.reset();
        settle();
    }

  private slots:
    void initTestCase()
    {
        E2E_REQUIRE_SERVICES();
        installFonts();
    }

    void driveReportPrintsItsPanels()
    {
        registry->show(QStringLiteral("frmIyokuHigh"));
        Screen &report = *registry->loaded(QStringLiteral("frmIyokuHigh"));
        QTRY_VERIFY(report.isActiveWindow());

        Page page;
        QVERIFY(printPage(report, page));
        QTRY_VERIFY(report.isActiveWindow()); // still in front
        checkButtonsLeftNoTrace(report, page, {"cmdPrint", "cmdKakunin"});
        QVERIFY(!page.sent.contains(QStringLiteral("印刷")));
        QVERIFY(!page.sent.contains(QStringLiteral("確認")));

        // Every drawn line of both blocks where it was drawn, and the labels beside them.
        for (const screens::DrivePanel &panel : screens::drivePanels()) {
            if (QByteArray(panel.screen) != "frmIyokuHigh")
                continue;
            PictureBox *box = report.pictureBox(panel.box);
            const QStringList lines = content::lines(QString::fromUtf8(panel.block));
            for (const QString &line : lines)
                QVERIFY2(page.sent.contains(compact(line)), qPrintable(line));
            checkLines(report, page, box->pos(), box->drawingFont(), lines,
                       emPixels(box->drawingFont()), box->width());
        }
        for (const char *label :
             {"lblHyoudai", "Label1", "Label3", "Label5", "Label6", "Label7", "Label8"}) {
            QVERIFY2(page.sent.contains(compact(report.label(label)->caption())), label);
            QVERIFY(e2e::inkIn(page.raster, onPage(report, page, report.control(label))) > 100);
        }
        QVERIFY(colouredIn(page.raster, onPage(report, page, report.control("Image1"))) > 200);
    }

    void explanationPrintsItsLinesAndBringsTheMenuBack()
    {
        Screen &menu = *registry->loaded(QStringLiteral("frmBunseki"));
        QTRY_VERIFY(menu.isActiveWindow());
        const ScaleInfo &info = scaleInfo(Scale::Kakusin);
        const QString name = QString::fromUtf8(info.explanationScreen.c_str());
        QTest::mouseClick(menu.control(QString::fromUtf8(info.menuButton.c_str())), Qt::LeftButton);
        Screen *explanation = registry->loaded(name);
        QVERIFY(explanation);
        QTRY_VERIFY(explanation->isActiveWindow());

        Page page;
        QVERIFY(printPage(*explanation, page));
        QTRY_VERIFY(menu.isActiveWindow());
        QCOMPARE(registry->stackingOrder().last(), QStringLiteral("frmBunseki"));
        QCOMPARE(registry->loaded(name), explanation);
        checkButtonsLeftNoTrace(*explanation, page, {"cmdPrint", "cmdGoBak"});
        QVERIFY(!page.sent.contains(QStringLiteral("印刷")));
        QVERIFY(!page.sent.contains(QStringLiteral("戻る")));

        LabelControl *title = explanation->label("lblHyoudai");
        QVERIFY(page.sent.contains(compact(title->caption())));
        QVERIFY(e2e::inkIn(page.raster, onPage(*explanation, page, title)) > 50);
        for (int n = 0;
             LabelControl *line = explanation->label(QStringLiteral("lblKossi(%1)").arg(n)); ++n) {
            QVERIFY2(page.sent.contains(compact(line->caption())), qPrintable(QString::number(n)));
            checkLines(*explanation, page, line->pos(), line->font(), {line->caption()}, 0,
                       line->width());
        }
        QVERIFY(colouredIn(page.raster,
                           onPage(*explanation, page, explanation->control("Image1"))) > 500);
    }
};

QTEST_MAIN(TestE2EReports)
#include "tst_e2e_reports.moc"
