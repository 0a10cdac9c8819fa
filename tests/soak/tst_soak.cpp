// Many cycles in one process: every screen shown and unloaded, and a complete
// test from the menu to the last report. The bytes the program holds on the
// heap, read after every 50 cycles, must not keep rising once the caches are
// warm; LeakSanitizer watches the ASan build as well.

#include "leakverdict.h"
#include "registry.h"
#include "screen.h"
#include "screens.h"
#include "scripteddesktop.h"
#include "support.h"
#include "units.h"

#include <QAbstractButton>
#include <QPixmapCache>
#include <QtTest>

#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime; GCC ships the library but not this header.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

using namespace velmo::ui;
using velmo::tests::Checkpoint;
using velmo::tests::LeakVerdict;

namespace
{

// Bytes handed out by the allocator and not yet freed. Peak resident memory
// cannot tell a leak from the allocator settling on a higher plateau.
long long heapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
#endif
}

using velmo::test::settle;

#if defined(__SANITIZE_ADDRESS__)
constexpr int defaultCycles = 250; // each cycle is slow under the sanitizer
#else
constexpr int defaultCycles = 1000;
#endif
constexpr int checkpointEvery = 50;
// The glyph, font and style caches fill during the first cycles.
constexpr int warmUp = 100;
// The leak the verdict must catch, planted in a run of its own.
#ifdef __SANITIZE_ADDRESS__
// Under the sanitizer the heap in use swings by some 10 KB as Qt's caches
// expire on their timers, over slower cycles: a leak ten times larger stands
// out of that as 100 bytes does out of the plain build's steady heap.
constexpr int plantedBytes = 1000;
#else
constexpr int plantedBytes = 100;
#endif
constexpr int plantedCycles = 200;

// The offscreen platform's known warnings come at every Show: kept out of the log.
QtMessageHandler passOn = nullptr;
void quietKnown(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!velmo::test::isKnownHarmlessWarning(message))
        passOn(type, context, message);
}

} // namespace

class TestSoak : public velmo::test::TestCase
{
    Q_OBJECT
    ScreenRegistry *registry = nullptr;
    QList<void *> planted;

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

    // Runs `cycles` cycles in a fresh registry and reads the heap every 50,
    // after the warm-up. With `leak`, each cycle keeps that many bytes more.
    QList<Checkpoint> soak(int cycles, int leak)
    {
        velmo::test::ScriptedDesktop desktop;
        ScreenRegistry reg(desktop);
        registry = &reg;
        velmo::screens::defineAll(reg);
        reg.show(QStringLiteral("frmBunseki"));
        settle();
        QStringList others = reg.definedScreens();
        others.removeAll(QStringLiteral("frmBunseki"));

        QList<Checkpoint> checkpoints;
        for (int cycle = 1; cycle <= cycles; ++cycle) {
            showAndUnloadAll(others);
            reg.show(QStringLiteral("frmBunseki"));
            settle();
            completeTest(cycle);
            if (leak > 0)
                planted << ::operator new(static_cast<std::size_t>(leak));
            if (reg.loadedScreens() != QStringList{"frmBunseki"})
                qFatal("cycle %d left screens loaded: %s", cycle,
                       qPrintable(reg.loadedScreens().join(u' ')));
            if (cycle >= warmUp && cycle % checkpointEvery == 0) {
                // The style's pixmap cache drops what was not drawn lately on a
                // timer, some 9 KB at a moment that depends on the machine's
                // speed: one such drop hid a planted leak. Emptied before every
                // reading, it weighs the same in each.
                QPixmapCache::clear();
                checkpoints << Checkpoint{cycle, heapInUse()};
            }
        }
        reg.endApplication();
        settle();
        registry = nullptr;
        return checkpoints;
    }

    static QString describe(const QList<Checkpoint> &checkpoints, const LeakVerdict &verdict)
    {
        QStringList readings;
        for (const Checkpoint &c : checkpoints)
            readings << QStringLiteral("%1: %2").arg(c.cycle).arg(c.bytes);
        return QStringLiteral("heap in use after cycle %1; %2")
            .arg(readings.join(QStringLiteral(", ")), verdict.summary());
    }

  private slots:
    void initTestCase()
    {
        passOn = qInstallMessageHandler(quietKnown);
        installFonts();
    }

    void cleanupTestCase()
    {
        for (void *p : std::as_const(planted))
            ::operator delete(p);
    }

    void heapStaysFlat()
    {
        const int cycles = qEnvironmentVariableIsSet("VELMO_SOAK_CYCLES")
                               ? qEnvironmentVariableIntValue("VELMO_SOAK_CYCLES")
                               : defaultCycles;
        QVERIFY(cycles >= warmUp + 2 * checkpointEvery); // three readings at least
        QElapsedTimer clock;
        clock.start();
        const QList<Checkpoint> checkpoints = soak(cycles, 0);
        const LeakVerdict verdict = velmo::tests::judgeLeak(checkpoints);
        const QString text = describe(checkpoints, verdict);
        qInfo("%d cycles in %.1f s; %s", cycles, clock.elapsed() / 1000.0, qPrintable(text));
        QVERIFY2(!verdict.leaking, qPrintable(text));
    }

    // The verdict on readings of known shape.
    void verdictTellsLeakFromPlateau_data()
    {
        QTest::addColumn<QList<Checkpoint>>("points");
        QTest::addColumn<bool>("leaking");
        auto series = [](auto bytesAt) {
            QList<Checkpoint> points;
            for (int cycle = 100; cycle <= 1000; cycle += 50)
                points << Checkpoint{cycle, bytesAt(cycle)};
            return points;
        };
        // A run of this program: a cache trimmed early, then a few bytes up and down.
        const long long measured[] = {4083696, 4082304, 4082336, 4073440, 4073536, 4073504, 4073680,
                                      4073728, 4073840, 4073840, 4073936, 4073952, 4073952, 4073888,
                                      4073888, 4073904, 4074160, 4074160, 4074160};
        QTest::newRow("measured run")
            << series([&](int c) { return measured[(c - 100) / 50]; }) << false;
        QTest::newRow("cache filled late, once")
            << series([](int c) { return 4'000'000LL + (c >= 550 ? 60'000 : 0); }) << false;
        QTest::newRow("100 bytes a cycle under noise")
            << series([](int c) { return 4'000'000LL + 112LL * c + (c % 100 ? 3000 : -3000); })
            << true;
        QTest::newRow("100 bytes a cycle in 4 KiB steps")
            << series([](int c) { return 4'000'000LL + 4096LL * (112LL * c / 4096); }) << true;
        // A sanitizer run on a busy machine: one reading 19 KB low, then back.
        QTest::newRow("one low reading")
            << QList<Checkpoint>{{100, 3427208}, {150, 3408276}, {200, 3427310}, {250, 3427564}}
            << false;
        QTest::newRow("planted leak, one low reading")
            << QList<Checkpoint>{{100, 3535894}, {150, 3567200}, {200, 3637200}, {250, 3687300}}
            << true;
    }

    void verdictTellsLeakFromPlateau()
    {
        QFETCH(QList<Checkpoint>, points);
        QFETCH(bool, leaking);
        const LeakVerdict verdict = velmo::tests::judgeLeak(points);
        QVERIFY2(verdict.leaking == leaking, qPrintable(verdict.summary()));
    }

    // The same cycles with a few bytes kept per cycle: the verdict must see it.
    void plantedLeakIsCaught()
    {
        const QList<Checkpoint> checkpoints = soak(plantedCycles, plantedBytes);
        const LeakVerdict verdict = velmo::tests::judgeLeak(checkpoints);
        const QString text = describe(checkpoints, verdict);
        qInfo("planted %d bytes a cycle: %s", plantedBytes, qPrintable(text));
        QVERIFY2(verdict.leaking, qPrintable(text));
    }
};

QTEST_MAIN(TestSoak)
#include "tst_soak.moc"
