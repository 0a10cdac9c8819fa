#pragma once

// Support for the tests that need a desktop: an X display with its window
// manager, and a print scheduler of the test's own whose default queue keeps
// every page it is sent (tests/e2e/harness.py starts them).

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace e2e
{

// The services are part of the suite: without them a run is incomplete, not green.
inline bool servicesPresent()
{
    return qEnvironmentVariableIntValue("VELMO_E2E") == 1;
}

#define E2E_REQUIRE_SERVICES()                                                                     \
    do {                                                                                           \
        if (!e2e::servicesPresent())                                                               \
            QSKIP("needs the desktop and the print scheduler of tests/e2e/harness.py");            \
    } while (false)

// Where the test's scheduler keeps the documents of its jobs.
inline QString printSpool()
{
    return qEnvironmentVariable("VELMO_PRINT_SPOOL");
}

// The pages printed so far, as the scheduler got them.
inline QStringList pdfsNow()
{
    QStringList out;
    const auto entries = QDir(printSpool()).entryInfoList({QStringLiteral("d*-*")}, QDir::Files);
    for (const QFileInfo &info : entries)
        out << info.absoluteFilePath();
    return out;
}

// The first page that was not there before, once the scheduler has it whole.
inline QString waitForNewPdf(const QStringList &before, int timeoutMs = 60000)
{
    QString found;
    const bool arrived = QTest::qWaitFor(
        [&] {
            for (const QString &path : pdfsNow()) {
                if (before.contains(path))
                    continue;
                QProcess info;
                info.start(QStringLiteral("pdfinfo"), {path});
                info.waitForFinished();
                if (info.exitCode() == 0) {
                    found = path;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return arrived ? found : QString();
}

inline QString run(const QString &program, const QStringList &args, int *exitCode = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    p.waitForFinished(60000);
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAll());
}

// Poppler's tools, which read the pages: on Linux always there (tools/deps.sh
// test); a test under Wine cannot start a Linux program.
inline bool popplerRuns()
{
    static const bool runs = [] {
        QProcess probe;
        probe.start(QStringLiteral("pdfinfo"), {QStringLiteral("-v")});
        return probe.waitForStarted() && probe.waitForFinished();
    }();
    return runs;
}

#define E2E_REQUIRE_POPPLER()                                                                      \
    do {                                                                                           \
        if (!e2e::popplerRuns())                                                                   \
            QSKIP("Poppler's tools do not run here; the Wine road reads the saved page");          \
    } while (false)

inline int pdfPages(const QString &path)
{
    const QString out = run(QStringLiteral("pdfinfo"), {path});
    static const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)"));
    const auto m = pages.match(out);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Page size in points.
inline QSizeF pdfPageSize(const QString &path)
{
    const QString out = run(QStringLiteral("pdfinfo"), {path});
    static const QRegularExpression size(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)"));
    const auto m = size.match(out);
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

inline QString pdfText(const QString &path)
{
    return run(QStringLiteral("pdftotext"),
               {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
}

inline QImage rasterise(const QString &path, int dpi)
{
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("page"));
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi),
         QStringLiteral("-singlefile"), path, base});
    return QImage(base + QStringLiteral(".png"));
}

// Where a point of a screen's client area (pixels) lands on a page rasterised at `dpi`:
// the page keeps 12 mm margins, the image is scaled to fit and centred across.
inline QPointF pagePoint(QSize client, QSizeF pagePoints, int dpi, QPointF p)
{
    const qreal px = dpi / 72.0;
    const qreal margin = 12.0 / 25.4 * dpi;
    const QSizeF page(pagePoints.width() * px - 2 * margin, pagePoints.height() * px - 2 * margin);
    const qreal scale = std::min(page.width() / client.width(), page.height() / client.height());
    const qreal left = margin + (page.width() - client.width() * scale) / 2;
    return QPointF(left + p.x() * scale, margin + p.y() * scale);
}

inline int inkIn(const QImage &image, QRect area, int threshold = 160)
{
    int n = 0;
    area &= image.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < threshold)
                ++n;
    return n;
}

} // namespace e2e
