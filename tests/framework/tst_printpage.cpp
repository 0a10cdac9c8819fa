/*
 * Renders a fixture screen to PDF in memory, writes it to a temporary file and examines that file
 * with Poppler's command line tools. The text, fonts, images, page size and a raster of the page
 * each show a different part of the result. The same screen is rendered with and without its
 * buttons, so that a missing caption means hidden and not merely unreadable. A separate table
 * checks the file names made for saved pages.
 */
#include "../e2e/e2e.h"
#include "fixture.h"
#include "savefile.h"
#include "scripteddesktop.h"
#include "support.h"

#include <QTemporaryFile>

using namespace velmo::ui;

namespace
{
// The caller owns the file and must keep it in scope while the returned name is used, since it is
// normally deleted with the object. Setting VELMO_KEEP_PAGES to any text keeps the pages for a
// look by eye.
QString writeTemp(const QByteArray &pdf, QTemporaryFile &file)
{
    file.setAutoRemove(qEnvironmentVariableIsEmpty("VELMO_KEEP_PAGES"));
    file.setFileTemplate(QDir::tempPath() + QStringLiteral("/velmo-page-XXXXXX.pdf"));
    file.open();
    file.write(pdf);
    // Other programs open the page by name while this object still holds it open, so buffered
    // bytes must reach the disk first.
    file.flush();
    return file.fileName();
}
} // namespace

// The page our PDF step makes, before any print server sees it.
class TestPrintPage : public velmo::test::TestCase
{
    Q_OBJECT
    velmo::test::ScriptedDesktop desktop;
    // Declared after the desktop it is built on, so it is destroyed before it.
    std::unique_ptr<ScreenRegistry> registry;
    fixture::Log log;

  private:
    void initEach() override
    {
        registry = std::make_unique<ScreenRegistry>(desktop);
        fixture::define(*registry, log);
    }

    void cleanupEach() override { registry.reset(); }

  private slots:
    void initTestCase() { installFonts(); }

    // The name a saved page is offered under: the parts as read, joined by _,
    // with nothing a file system or desktop refuses.
    void savedPagesGetSafeNames_data()
    {
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<QString>("name");
        QTest::newRow("a caption as it is")
            << QStringList{"ヴェルモ", "意欲－高得点（25～30）", "2026-12-14"}
            << QStringLiteral("ヴェルモ_意欲－高得点（25～30）_2026-12-14.pdf");
        QTest::newRow("a slash is no folder")
            << QStringList{"a/b", "c\\d"} << QStringLiteral("a_b_c_d.pdf");
        // Each refused character becomes its own underscore, so the three in a row before w give
        // three.
        QTest::newRow("what Windows file systems refuse")
            << QStringList{"x:y*z?\"<w>|v"} << QStringLiteral("x_y_z___w__v.pdf");
        // A blank turns into an underscore, but the tab and the line feed vanish. The second
        // underscore is the one that joins the parts.
        QTest::newRow("blanks and control characters")
            << QStringList{"二つの 語\t", "改\n行"} << QStringLiteral("二つの_語_改行.pdf");
        QTest::newRow("no hidden file")
            << QStringList{"..profile"} << QStringLiteral("profile.pdf");
        QTest::newRow("nothing left") << QStringList{"", "."} << QStringLiteral("page.pdf");
    }
    void savedPagesGetSafeNames()
    {
        QFETCH(QStringList, parts);
        QFETCH(QString, name);
        QCOMPARE(safeFileName(parts, QStringLiteral("pdf")), name);
    }

    void pageKeepsTextAsTextAndLeavesHiddenControlsOut()
    {
        E2E_REQUIRE_POPPLER();
        registry->show("frmPage");
        Screen *page = registry->loaded("frmPage");
        // The drawing may come after show returns, so this waits for it. The stroke looked for
        // below would otherwise be missing.
        QTRY_COMPARE(page->canvasLines().size(), 1);

        QTemporaryFile shown, hidden;
        const QString withButtons = writeTemp(renderScreenPdf(*page), shown);
        page->setControlVisible("cmdPrint", false);
        page->setControlVisible("cmdBack", false);
        page->setControlVisible("cmdSelf", false);
        const QString withoutButtons = writeTemp(renderScreenPdf(*page), hidden);

        QCOMPARE(e2e::pdfPages(withoutButtons), 1);
        // Text extraction may put blanks or line ends inside a phrase, so all white space goes
        // before the search.
        const QString text = e2e::pdfText(withoutButtons).remove(QRegularExpression("\\s"));
        for (const char *expected :
             {"ページの見出し", "描いた一行目", "描いた二行目", "問", "試合の前の晩"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
        for (const char *button : {"印刷", "戻る", "閉じる"})
            QVERIFY2(!text.contains(QString::fromUtf8(button)), button);
        QVERIFY(e2e::pdfText(withButtons).contains(QStringLiteral("印刷")));

        // Fonts go in with the page; pictures are not compressed a second time as JPEG.
        const QString fonts = e2e::run("pdffonts", {withoutButtons});
        QVERIFY2(fonts.contains("IPA"), qPrintable(fonts));
        // A pdffonts row ends in the columns embedded, subset and unicode and a two-part object
        // number. A row ending like "no no yes 7 0" is thus a font that was not embedded. The
        // multiline option lets $ match at the end of each row.
        QVERIFY2(
            !fonts.contains(QRegularExpression("\\bno\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+\\s*$",
                                               QRegularExpression::MultilineOption)),
            qPrintable(fonts));
        const QString images = e2e::run("pdfimages", {"-list", withoutButtons});
        // Without at least one image listed, the check for jpeg would pass on an empty list.
        QVERIFY2(images.contains("image"), qPrintable(images));
        QVERIFY2(!images.contains("jpeg"), qPrintable(images));

        // Wider than high, so the page lies on its side; the red stroke is on it.
        const QSizeF size = e2e::pdfPageSize(withoutButtons);
        QVERIFY(size.width() > size.height());
        const QImage raster = e2e::rasterise(withoutButtons, 100);
        const QPointF onLine = e2e::pagePoint(page->size(), size, 100, QPointF(524, 160));
        // Scaling and rounding can move the stroke slightly, so a square of 7 by 7 pixels around
        // the computed point is searched.
        bool red = false;
        for (int dy = -3; dy <= 3 && !red; ++dy)
            for (int dx = -3; dx <= 3 && !red; ++dx) {
                const QColor c = raster.pixelColor(onLine.toPoint() + QPoint(dx, dy));
                red = c.red() > 200 && c.green() < 150 && c.blue() < 150;
            }
        QVERIFY(red);
        const QPointF button = e2e::pagePoint(page->size(), size, 100, QPointF(28, 528));
        QCOMPARE(e2e::inkIn(raster, QRectF(button, QSizeF(70, 30)).toRect(), 250), 0);
    }
};

QTEST_MAIN(TestPrintPage)
#include "tst_printpage.moc"
