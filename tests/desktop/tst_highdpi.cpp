// At scale factors 1.5 and 2 every screen keeps its layout, is drawn at the
// device's own resolution, and no label that showed all its lines at 1 loses one.
//
// Each scale needs its own process (Qt reads QT_SCALE_FACTOR once), so the test
// runs itself with --dump under each factor and compares what the runs saw.

#include "allscreens.h"
#include "registry.h"
#include "screen.h"
#include "screens.h"
#include "units.h"

#include <QApplication>
#include <QProcess>
#include <QTextStream>
#include <QtTest>

using namespace velmo;
using namespace velmo::ui;

namespace
{

// One line per control: "screen control x y w h [lines visible]", and per
// screen "screen @ dpr imageWidth imageHeight".
int dump()
{
    installFonts();
    desktop::spreadTotals();
    ScreenRegistry registry;
    screens::defineAll(registry);
    QTextStream out(stdout);
    for (const QString &name : desktop::everyScreen()) {
        registry.show(name);
        desktop::settle();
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
        desktop::settle();
    }
    return 0;
}

QStringList dumpAt(const QString &scale)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--dump")});
    if (!p.waitForFinished(300000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class TestHighDpi : public QObject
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

  private:
    QStringList m_base;
};

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--dump") == 0) {
        QApplication app(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        return dump();
    }
    QCoreApplication app(argc, argv);
    TestHighDpi test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_highdpi.moc"
