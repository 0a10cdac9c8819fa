// Many cycles in one process: every screen shown and unloaded, and a complete
// test from the menu to the last report. After the first hundred cycles the
// peak memory must stay flat; LeakSanitizer watches the ASan build.

#include "registry.h"
#include "screen.h"
#include "screens.h"
#include "units.h"

#include <QAbstractButton>
#include <QFile>
#include <QtTest>

using namespace velmo::ui;

namespace
{

// Peak resident memory of this process, in KiB.
long peakKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    f.open(QIODevice::ReadOnly);
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

#if defined(__SANITIZE_ADDRESS__)
constexpr int defaultCycles = 150; // the sanitizer's quarantine grows memory on purpose
#else
constexpr int defaultCycles = 1000;
#endif

QtMessageHandler passOn = nullptr;
void quietRaise(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!message.startsWith(QLatin1String("This plugin does not support")))
        passOn(type, context, message);
}

} // namespace

class TestSoak : public QObject
{
    Q_OBJECT
    ScreenRegistry *registry = nullptr;

    void press(const QString &screen, const QString &button)
    {
        registry->loaded(screen)->button(button)->click();
        settle();
    }

    // Every screen shown on its own and unloaded again.
    void showAndUnloadAll(const QStringList &names)
    {
        for (const QString &name : names) {
            registry->show(name);
            settle();
            registry->unload(name);
            settle();
        }
    }

    // Menu, six answered pages, profile, every planned report closed.
    void completeTest(int cycle)
    {
        press("frmBunseki", "cmdVelmo");
        for (int p = 1; p <= 6; ++p) {
            const QString page = QStringLiteral("frmKIVO%1").arg(p);
            for (int k = 1; k <= 7; ++k)
                registry->loaded(page)
                    ->button(QStringLiteral("optToi0%1(%2)").arg(k).arg(1 + (k * p + cycle) % 5))
                    ->click();
            press(page, "cmdGo");
        }
        press("frmSaiten", "cmdHoukoku");
        while (registry->stackingOrder().last() != QLatin1String("frmBunseki"))
            press(registry->stackingOrder().last(), "cmdKakunin");
    }

  private slots:
    void initTestCase()
    {
        passOn = qInstallMessageHandler(quietRaise);
        installFonts();
    }

    void memoryStaysFlat()
    {
        const int cycles = qEnvironmentVariableIsSet("VELMO_SOAK_CYCLES")
                               ? qEnvironmentVariableIntValue("VELMO_SOAK_CYCLES")
                               : defaultCycles;
        QVERIFY(cycles > 100);
        ScreenRegistry reg;
        registry = &reg;
        velmo::screens::defineAll(reg);
        reg.show(QStringLiteral("frmBunseki"));
        settle();
        QStringList others;
        for (const char *n : {"frmKIVO1",       "frmKIVO2",      "frmKIVO3",      "frmKIVO4",
                              "frmKIVO5",       "frmKIVO6",      "frmSaiten",     "frmIyoku",
                              "frmKakusin",     "frmBinkan",     "frmKintyou",    "frmSinrai",
                              "frmSekinin",     "frmRenma",      "frmIyokuHigh",  "frmIyokuLow",
                              "frmKakusinHigh", "frmKakusinLow", "frmBinkanHigh", "frmBinkanLow",
                              "frmKintyouHigh", "frmKintyouLow", "frmSinraiHigh", "frmSinraiLow",
                              "frmSekininHigh", "frmSekininLow", "frmRenmaHigh",  "frmRenmaLow"})
            others << QString::fromLatin1(n);

        QElapsedTimer clock;
        clock.start();
        long after100 = 0;
        for (int cycle = 1; cycle <= cycles; ++cycle) {
            showAndUnloadAll(others);
            reg.show(QStringLiteral("frmBunseki"));
            settle();
            completeTest(cycle);
            QCOMPARE(reg.loadedScreens(), QStringList{"frmBunseki"});
            if (cycle == 100)
                after100 = peakKiB();
        }
        const long end = peakKiB();
        qInfo("%d cycles in %.1f s; peak memory after 100 cycles %ld KiB, after %d cycles %ld KiB, "
              "growth %ld KiB",
              cycles, clock.elapsed() / 1000.0, after100, cycles, end, end - after100);
#if !defined(__SANITIZE_ADDRESS__)
        QVERIFY2(end - after100 < 1024,
                 "peak memory grew by 1 MiB or more after the first 100 cycles");
#endif
        reg.endApplication();
        settle();
        registry = nullptr;
    }
};

QTEST_MAIN(TestSoak)
#include "tst_soak.moc"
