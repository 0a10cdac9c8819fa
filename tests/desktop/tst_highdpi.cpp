// At scale factors 1.5 and 2 every screen keeps its layout, is drawn at the
// device's own resolution, and no label that showed all its lines at 1 loses one.
//
// Each scale needs its own process (Qt reads QT_SCALE_FACTOR once), so the test
// runs itself with --dump under each factor and compares what the runs saw.

#include "demo.h"
#include "registry.h"
#include "screen.h"
#include "screens.h"
#include "scripteddesktop.h"
#include "support.h"
#include "units.h"

#include <QAbstractButton>
#include <QApplication>
#include <QProcess>
#include <QTextStream>
#include <QtTest>

#include <cmath>
#include <utility>

using namespace velmo;
using namespace velmo::ui;

namespace
{

// One line per control: "screen control x y w h [lines visible]", and per
// screen "screen @ dpr imageWidth imageHeight".
int dump()
{
    installFonts();
    velmo::demo::setTotals();
    velmo::test::ScriptedDesktop desktop;
    ScreenRegistry registry(desktop);
    screens::defineAll(registry);
    QTextStream out(stdout);
    for (const QString &name : screens::screenNames()) {
        registry.show(name);
        velmo::test::settle(3);
        Screen *screen = registry.loaded(name);
        if (!screen)
            continue;
        const QPixmap grab = screen->grab();
        out << name << " @ " << grab.devicePixelRatio() << ' ' << grab.width() << ' '
            << grab.height() << ' ' << screen->width() << ' ' << screen->height() << '\n';
        for (QWidget *w : screen->controls()) {
            const QRect g = w->geometry();
            out << name << ' ' << w->objectName() << ' ' << g.x() << ' ' << g.y() << ' '
                << g.width() << ' ' << g.height();
            if (auto *label = qobject_cast<LabelControl *>(w))
                out << ' ' << label->textLayout().lineCount << ' ' << label->visibleLineCount();
            out << '\n';
        }
        registry.unload(name);
        velmo::test::settle(3);
    }
    return 0;
}

// The first question page, shown on its own.
struct FirstPage {
    velmo::test::ScriptedDesktop desktop;
    ScreenRegistry registry{desktop};
    Screen *page = nullptr;
    FirstPage()
    {
        installFonts();
        screens::defineAll(registry);
        registry.show(QStringLiteral("frmKIVO1"));
        velmo::test::settle(3);
        page = registry.loaded(QStringLiteral("frmKIVO1"));
    }
};

// The answer header of the first question page as the pixels show it, in
// device pixels: "dpr", then per word its ink "left right", per option column
// its middle, the inside of item 1's frame on the right, the header's em (a
// full-width space), and the caption.
int dumpHeader()
{
    FirstPage first;
    Screen *page = first.page;
    LabelControl *header = page->label(QStringLiteral("Label2"));
    const QImage shot = page->grab().toImage();
    const qreal dpr = shot.devicePixelRatio();
    const QRect area(header->mapTo(page, QPoint(0, 0)) * dpr, header->size() * dpr);
    // Ink: columns of the header's row with a dark pixel.
    QList<int> ink;
    for (int x = area.left(); x <= area.right(); ++x)
        for (int y = area.top(); y <= area.bottom(); ++y)
            if (qGray(shot.pixel(x, y)) < 128) {
                ink << x;
                break;
            }
    QTextStream out(stdout);
    out << dpr;
    // Five words: split at the four widest gaps between inked columns.
    QList<int> gaps;
    for (qsizetype i = 1; i < ink.size(); ++i)
        if (ink[i] - ink[i - 1] > 1)
            gaps << int(i);
    std::stable_sort(gaps.begin(), gaps.end(),
                     [&](int a, int b) { return ink[a] - ink[a - 1] > ink[b] - ink[b - 1]; });
    gaps = gaps.mid(0, 4);
    std::sort(gaps.begin(), gaps.end());
    qsizetype from = 0;
    for (qsizetype w = 0; w <= gaps.size() && !ink.isEmpty(); ++w) {
        const qsizetype to = w < gaps.size() ? gaps[w] : ink.size();
        out << ' ' << ink[from] << ' ' << ink[to - 1];
        from = to;
    }
    for (int i = 1; i <= 5; ++i) {
        QWidget *option = page->option("optToi01", i);
        out << ' ' << (option->mapTo(page, QPointF(option->width() / 2.0, 0)).x() * dpr);
    }
    QWidget *frame = page->control(QStringLiteral("flmToi01"));
    out << ' ' << (frame->mapTo(page, QPoint(frame->width(), 0)).x() - 2) * dpr;
    out << ' ' << emPixels(header->font()) * dpr;
    out << ' ' << header->caption().toUtf8().toPercentEncoding() << '\n';
    return 0;
}

// A chosen option beside an unchosen one: "dpr chosenLuminance
// unchosenLuminance ringPixels", the luminances of their faces' mean colours
// inside the border, and the focus ring's pixels on the chosen one.
int dumpChosen()
{
    FirstPage first;
    Screen *page = first.page;
    QAbstractButton *chosen = page->option("optToi02", 3);
    chosen->click();
    chosen->setFocus();
    velmo::test::settle(3);
    const QImage shot = page->grab().toImage();
    const qreal dpr = shot.devicePixelRatio();
    const QColor ring = chosen->palette().color(QPalette::Active, QPalette::Highlight);
    auto face = [&](QWidget *w, int *ringPixels) {
        const QRect r(w->mapTo(page, QPoint(0, 0)) * dpr, w->size() * dpr);
        const QRect inner = r.adjusted(int(4 * dpr), int(4 * dpr), -int(4 * dpr), -int(4 * dpr));
        double sum[3] = {0, 0, 0};
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QRgb p = shot.pixel(x, y);
                if (ringPixels && QColor(p) == ring)
                    ++*ringPixels;
                if (!inner.contains(x, y))
                    continue;
                sum[0] += qRed(p), sum[1] += qGreen(p), sum[2] += qBlue(p);
                ++n;
            }
        auto linear = [](double c) {
            c /= 255;
            return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(sum[0] / n) + 0.7152 * linear(sum[1] / n) +
               0.0722 * linear(sum[2] / n);
    };
    int ringPixels = 0;
    const double dark = face(chosen, &ringPixels);
    const double light = face(page->option("optToi02", 4), nullptr);
    QTextStream(stdout) << dpr << ' ' << dark << ' ' << light << ' ' << ringPixels << '\n';
    return 0;
}

QStringList dumpAt(const QString &scale, const QString &what = QStringLiteral("--dump"))
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(), {what});
    if (!p.waitForFinished(300000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class TestHighDpi : public velmo::test::TestCase
{
    Q_OBJECT

  private slots:
    void initTestCase()
    {
        m_base = dumpAt(QStringLiteral("1"));
        QVERIFY(m_base.size() > 100);
    }

    void scale_data()
    {
        QTest::addColumn<QString>("factor");
        QTest::newRow("1.5") << QStringLiteral("1.5");
        QTest::newRow("2") << QStringLiteral("2");
    }

    void scale()
    {
        QFETCH(QString, factor);
        const qreal f = factor.toDouble();
        const QStringList scaled = dumpAt(factor);
        QCOMPARE(scaled.size(), m_base.size());
        int labelsChecked = 0;
        for (qsizetype i = 0; i < m_base.size(); ++i) {
            const QStringList a = m_base[i].split(QLatin1Char(' '));
            const QStringList b = scaled[i].split(QLatin1Char(' '));
            QCOMPARE(b.mid(0, 2), a.mid(0, 2));
            if (a[1] == QLatin1String("@")) {
                // Drawn at the device's resolution, not enlarged afterwards.
                QCOMPARE(b[2].toDouble(), f);
                QCOMPARE(b[3].toInt(), qRound(b[5].toInt() * f));
                QCOMPARE(b[4].toInt(), qRound(b[6].toInt() * f));
                QCOMPARE(b.mid(5), a.mid(5));
                continue;
            }
            // Same place and size in device-independent pixels.
            QCOMPARE(b.mid(2, 4), a.mid(2, 4));
            if (a.size() > 6) {
                const int lines = a[6].toInt(), visible = a[7].toInt();
                if (visible >= lines) {
                    QVERIFY2(b[6].toInt() == lines && b[7].toInt() >= lines,
                             qPrintable(scaled[i] + QLatin1String(" (at 1: ") + m_base[i] + ')'));
                    ++labelsChecked;
                }
            }
        }
        QVERIFY(labelsChecked > 100);
    }

    // Each column word centred over its options within 3 px at scale 1; the
    // wider last word over its column's middle, a full-width space clear of
    // the fourth (まれに and ほとんど無い must not read as one phrase), inside
    // the frame. The caption is the text a screen reader reads.
    void answerHeaderStandsOverItsColumns_data()
    {
        QTest::addColumn<QString>("factor");
        for (const char *f : {"1", "1.5", "2"})
            QTest::newRow(f) << QString::fromLatin1(f);
    }

    void answerHeaderStandsOverItsColumns()
    {
        QFETCH(QString, factor);
        const QStringList seen = dumpAt(factor, QStringLiteral("--header"));
        QCOMPARE(seen.size(), 1);
        const QStringList v = seen[0].split(QLatin1Char(' '));
        QCOMPARE(v.size(), 1 + 10 + 5 + 1 + 1 + 1);
        const qreal dpr = v[0].toDouble();
        QCOMPARE(dpr, factor.toDouble());
        auto at = [&](int i) { return v[i].toDouble(); };
        const QString said = QStringLiteral("words %1, columns %2, frame %3, em %4")
                                 .arg(v.mid(1, 10).join(' '), v.mid(11, 5).join(' '), v[16], v[17]);
        for (int w = 0; w < 4; ++w) {
            const qreal middle = (at(1 + 2 * w) + at(2 + 2 * w) + 1) / 2;
            QVERIFY2(qAbs(middle - at(11 + w)) <= 3 * dpr,
                     qPrintable(QStringLiteral("word %1 off its column: ").arg(w + 1) + said));
        }
        QVERIFY2(at(9) <= at(15) && at(10) >= at(15), qPrintable(said));
        QVERIFY2(at(9) - at(8) - 1 >= at(17), qPrintable(said));
        QVERIFY2(at(10) < at(16), qPrintable(said));
        QCOMPARE(QString::fromUtf8(QByteArray::fromPercentEncoding(v[18].toLatin1())),
                 QStringLiteral("ほとんど\u3000 しばしば\u3000\u3000時々\u3000\u3000 まれに   "
                                "ほとんど無い"));
    }

    // A chosen option against an unchosen one: at least 3:1, at scale 1 and 2,
    // with the focus ring still to be seen on it.
    void chosenOptionStandsOut_data()
    {
        QTest::addColumn<QString>("factor");
        for (const char *f : {"1", "2"})
            QTest::newRow(f) << QString::fromLatin1(f);
    }

    void chosenOptionStandsOut()
    {
        QFETCH(QString, factor);
        const QStringList seen = dumpAt(factor, QStringLiteral("--chosen"));
        QCOMPARE(seen.size(), 1);
        const QStringList v = seen[0].split(QLatin1Char(' '));
        QCOMPARE(v.size(), 4);
        QCOMPARE(v[0].toDouble(), factor.toDouble());
        const double dark = v[1].toDouble(), light = v[2].toDouble();
        const double contrast = (std::max(dark, light) + 0.05) / (std::min(dark, light) + 0.05);
        QVERIFY2(contrast >= 3 && dark < light, qPrintable(seen[0]));
        QVERIFY2(v[3].toInt() > 40 * factor.toDouble(), qPrintable(seen[0]));
    }

  private:
    QStringList m_base;
};

int main(int argc, char *argv[])
{
    // A child run under one scale factor: prints what it saw and ends.
    const std::pair<const char *, int (*)()> dumps[] = {
        {"--dump", dump}, {"--chosen", dumpChosen}, {"--header", dumpHeader}};
    for (const auto &[option, run] : dumps)
        if (argc > 1 && qstrcmp(argv[1], option) == 0) {
            QApplication app(argc, argv);
            QApplication::setQuitOnLastWindowClosed(false);
            return run();
        }
    QCoreApplication app(argc, argv);
    TestHighDpi test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_highdpi.moc"
