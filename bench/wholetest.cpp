// One whole test in process, as a user clicks it: "テスト実行", 42 answers with
// the page buttons between them, "回答終了", the profile painted, "診断報告"
// with all seven band reports painted, and "確認" on each of them.
//
//   velmo_bench_test [--runs N]
// Under callgrind, count only the test itself:
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*wholeTest*' ...

#include "demo.h"
#include "measure.h"

#include "catalogue.h"
#include "controls.h"
#include "questionpages.h"
#include "registry.h"
#include "scales.h"
#include "scoring.h"
#include "screen.h"
#include "screens.h"
#include "units.h"

#include <QAbstractButton>
#include <QApplication>

#include <map>
#include <memory>

using namespace velmo;

namespace
{

// Odd scales end high, even scales low: every scale opens its report.
int answerFor(int page, int item)
{
    // The wanted score is turned into the option that earns it. Item 1 wants 5, which is option 5
    // on a Forward item and option 1 (6 - 5) on a Reverse one. Item 2 wants 1, so option 1 or 5.
    // Over the six pages an odd scale totals 30 and an even one 6.
    const int score = item % 2 == 1 ? 5 : 1;
    return itemKey(page, item).direction == Direction::Forward ? score : 6 - score;
}

void click(ui::Screen &screen, const char *name, int index = -1)
{
    // The cast gives null both for no control and for a control that is no button, so one check
    // covers both.
    auto *button = qobject_cast<QAbstractButton *>(screen.control(name, index));
    if (!button)
        throw std::logic_error(std::string("no button ") + name);
    button->click();
}

// Looks the screen up afresh for each step, because a reference kept across a click may outlive
// its screen.
ui::Screen &loaded(ui::ScreenRegistry &registry, const QString &name)
{
    ui::Screen *s = registry.loaded(name);
    if (!s)
        throw std::logic_error("not loaded: " + name.toStdString());
    return *s;
}

// One paint watch per loaded screen, keyed by screen name. main() adds an entry when a screen
// loads and erases it when the screen unloads, so a paint seen in one run can't count for the
// next.
struct Watches {
    std::map<QString, std::unique_ptr<bench::PaintWatch>> byScreen;
    bool painted(const QString &name) const
    {
        const auto it = byScreen.find(name);
        return it != byScreen.end() && it->second->painted;
    }
};

// Kept out of line so that callgrind's toggle pattern finds a function of this name to count. It
// starts from the loaded menu, throws at the first step that fails and returns the number of
// reports planned.
[[gnu::noinline]] int wholeTest(ui::ScreenRegistry &registry, Watches &watches)
{
    click(loaded(registry, velmo::screens::menuScreen), "cmdVelmo");
    demo::settle(3);
    static const char *const options[] = {"optToi01", "optToi02", "optToi03", "optToi04",
                                          "optToi05", "optToi06", "optToi07"};
    for (int page = 1; page <= velmo::pageCount; ++page) {
        ui::Screen &s = loaded(registry, screens::questionPageName(page));
        // Item 1 uses options[0], "optToi01"; the answer 1..5 is the index of the button within
        // that group.
        for (int item = 1; item <= itemsPerPage; ++item)
            click(s, options[item - 1], answerFor(page, item));
        click(s, "cmdGo"); // ">" and, on the last page, "回答終了"
        demo::settle(3);
    }
    if (!bench::spinUntil([&] { return watches.painted(velmo::screens::profileScreen); }))
        throw std::runtime_error("the profile never painted");

    // Read only after the last page is finished: the plan comes from the mjBunseki totals, which
    // until then are those of the run before.
    const std::vector<std::string_view> plan = PlanReports();
    click(loaded(registry, velmo::screens::profileScreen), "cmdHoukoku");
    if (!bench::spinUntil([&] {
            for (std::string_view r : plan)
                if (!watches.painted(QString::fromUtf8(r.data(), qsizetype(r.size()))))
                    return false;
            return true;
        }))
        throw std::runtime_error("a report never painted");
    for (std::string_view r : plan) {
        click(loaded(registry, QString::fromUtf8(r.data(), qsizetype(r.size()))), "cmdKakunin");
        demo::settle(3);
    }
    return int(plan.size());
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velmo"));
    // Screens come and go during a run, and a moment with no window open must not make Qt quit.
    QApplication::setQuitOnLastWindowClosed(false);
    QStringList args = app.arguments().mid(1);
    const int runs = bench::runsArgument(args, 15);
    ui::installFonts();

    ui::QtDesktop desktop;
    ui::ScreenRegistry registry(desktop);
    screens::defineAll(registry);
    Watches watches;
    // Connected before the first show(), so that the menu gets its watch too.
    QObject::connect(&registry, &ui::ScreenRegistry::loadedScreen, [&](const QString &name) {
        watches.byScreen[name] = std::make_unique<bench::PaintWatch>(registry.loaded(name));
    });
    QObject::connect(&registry, &ui::ScreenRegistry::unloadedScreen,
                     [&](const QString &name) { watches.byScreen.erase(name); });
    registry.show(velmo::screens::menuScreen);
    if (!bench::spinUntil([&] { return watches.painted(velmo::screens::menuScreen); })) {
        std::fputs("test: the menu never painted\n", stderr);
        return 1;
    }
    demo::settle(3);

    std::vector<double> cpu, wall;
    for (int run = 0; run < runs; ++run) {
        const double cpu0 = bench::cpuMs();
        QElapsedTimer clock;
        clock.start();
        int reports = 0;
        try {
            reports = wholeTest(registry, watches);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "test: %s\n", e.what());
            return 1;
        }
        wall.push_back(double(clock.nsecsElapsed()) / 1e6);
        cpu.push_back(bench::cpuMs() - cpu0);
        const QStringList left = registry.loadedScreens();
        // Checked after both clocks are read, so it costs the figures nothing. A screen left
        // loaded would give the next run a different start.
        if (reports != scaleCount || left != QStringList{velmo::screens::menuScreen}) {
            std::fprintf(stderr, "test: %d reports, left loaded: %s\n", reports,
                         qPrintable(left.join(' ')));
            return 1;
        }
    }
    // The first run stands apart because it may fill caches, such as the split texts in
    // content::line, that later runs find ready.
    std::printf("first_cpu_ms=%.2f first_wall_ms=%.2f\n", cpu.front(), wall.front());
    std::printf("median_cpu_ms=%.2f median_wall_ms=%.2f runs=%d\n", bench::median(cpu),
                bench::median(wall), runs);
    return 0;
}
