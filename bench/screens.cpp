// Show of every screen: not loaded (creating it, its Load, the first paint)
// and already loaded (brought back in front of another screen). The first row
// is the floor: a bare window of the menu's size with one label, created,
// shown and painted the same way, which is what the platform itself costs.
//
//   velmo_bench_screens [--runs N] [SCREEN...]

#include "demo.h"
#include "measure.h"

#include "catalogue.h"
#include "registry.h"
#include "scales.h"
#include "screen.h"
#include "screens.h"
#include "units.h"

#include <QApplication>
#include <QLabel>

#include <map>
#include <memory>

using namespace velmo;

namespace
{

struct Figures {
    std::vector<double> cold, warm;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QStringList args = app.arguments().mid(1);
    const int runs = bench::runsArgument(args, 15);

    ui::installFonts();
    // The profile shows totals; these give it a line across the grid.
    demo::setTotals();

    ui::QtDesktop desktop;
    ui::ScreenRegistry registry(desktop);
    screens::defineAll(registry);
    const QStringList names = args.isEmpty() ? screens::screenNames() : args;
    std::unique_ptr<bench::PaintWatch> watch;
    QString watched;
    QObject::connect(&registry, &ui::ScreenRegistry::loadedScreen, [&](const QString &name) {
        if (name == watched)
            watch = std::make_unique<bench::PaintWatch>(registry.loaded(name));
    });
    // The menu is always there while the program runs.
    registry.show(velmo::screens::menuScreen);
    bench::spinUntil([&] { return registry.loaded(velmo::screens::menuScreen)->isVisible(); });
    demo::settle(3);

    std::map<QString, Figures> figures;
    int failures = 0;
    // The floor for each window size: a bare window of that size with one
    // label, created, shown and painted the same way.
    QStringList floorRows;
    auto measureFloor = [&](QSize size) {
        QElapsedTimer clock;
        clock.start();
        QWidget bare;
        bare.setFixedSize(size);
        QLabel label(QStringLiteral("情動反応プロフィールテスト"), &bare);
        bench::PaintWatch bareWatch(&bare);
        bare.show();
        if (!bench::spinUntil([&] { return bareWatch.painted; }))
            ++failures;
        const QString row = QStringLiteral("(bare %1x%2)").arg(size.width()).arg(size.height());
        if (!floorRows.contains(row))
            floorRows << row;
        figures[row].cold.push_back(double(clock.nsecsElapsed()) / 1e6);
        // Gone the way a screen goes: hidden, then deleted from the event loop.
        bare.hide();
        demo::settle(3);
    };
    QList<QSize> sizes;
    for (int run = 0; run < runs; ++run) {
        for (const QString &name : names) {
            if (!registry.isDefined(name)) {
                std::fprintf(stderr, "screens: no screen %s\n", qPrintable(name));
                return 2;
            }
            const QString cover = name == velmo::screens::menuScreen ? QStringLiteral("frmKIVO1")
                                                                     : velmo::screens::menuScreen;
            registry.unload(name);
            demo::settle(3);

            watched = name;
            QElapsedTimer clock;
            clock.start();
            registry.show(name);
            const bool painted = bench::spinUntil([&] { return watch && watch->painted; });
            const double cold = double(clock.nsecsElapsed()) / 1e6;
            watch.reset();
            watched.clear();
            if (ui::Screen *shown = registry.loaded(name); shown && !sizes.contains(shown->size()))
                sizes << shown->size();
            if (!painted) {
                std::fprintf(stderr, "screens: %s never painted\n", qPrintable(name));
                ++failures;
            }

            registry.show(cover);
            demo::settle(3);
            clock.restart();
            registry.show(name);
            QCoreApplication::processEvents();
            const double warm = double(clock.nsecsElapsed()) / 1e6;

            figures[name].cold.push_back(cold);
            figures[name].warm.push_back(warm);
            if (name != velmo::screens::menuScreen)
                registry.unload(name);
            demo::settle(3);
        }
    }

    // The floors after the screens, so that their windows do not change what
    // the screens find: a new window's backing store takes fresh pages from
    // the kernel while another window of that size is alive, recycled memory
    // when not, and page faults are dear on a virtual machine.
    for (int run = 0; run < runs; ++run)
        for (QSize size : sizes)
            measureFloor(size);

    std::printf("%-16s %10s %10s %10s %10s\n", "screen", "cold_med", "cold_1st", "cold_max",
                "warm_med");
    for (const QString &row : floorRows) {
        const Figures &floor = figures[row];
        std::printf("%-16s %10.2f %10.2f %10.2f %10s\n", qPrintable(row), bench::median(floor.cold),
                    floor.cold.front(), bench::maximum(floor.cold), "-");
    }
    QString slowest, slowestWarm;
    double slowestMs = -1, slowestWarmMs = -1;
    for (const QString &name : names) {
        const Figures &f = figures[name];
        const double cold = bench::median(f.cold), warm = bench::median(f.warm);
        std::printf("%-16s %10.2f %10.2f %10.2f %10.3f\n", qPrintable(name), cold, f.cold.front(),
                    bench::maximum(f.cold), warm);
        if (cold > slowestMs)
            slowestMs = cold, slowest = name;
        if (warm > slowestWarmMs)
            slowestWarmMs = warm, slowestWarm = name;
    }
    std::printf("slowest_cold=%s %.2f\n", qPrintable(slowest), slowestMs);
    std::printf("slowest_warm=%s %.3f\n", qPrintable(slowestWarm), slowestWarmMs);
    return failures == 0 ? 0 : 1;
}
