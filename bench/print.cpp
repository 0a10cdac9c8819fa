// Printing a band report: the "印刷" click until libcups has handed the job to
// the default printer, and the size of the page sent. Needs a CUPS scheduler
// with a default printer; the PDFs the printer writes are the caller's to remove.
//
//   velmo_bench_print [--runs N] [REPORT]      (default frmIyokuHigh: pictures and panels)

#include "demo.h"
#include "measure.h"

#include "catalogue.h"
#include "printing.h"
#include "registry.h"
#include "screen.h"
#include "screens.h"
#include "units.h"

#include <QApplication>

#include <memory>

using namespace velmo;

namespace
{

// A failure's message is kept rather than shown: the run counts as failed.
class MessageCounter : public ui::QtDesktop
{
  public:
    QStringList messages;
    bool tell(QWidget *, const QString &text, const QString &, const Answering &) override
    {
        messages << text;
        return false;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QStringList args = app.arguments().mid(1);
    const int runs = bench::runsArgument(args, 15);
    const QString name = args.isEmpty() ? QStringLiteral("frmIyokuHigh") : args.first();
    ui::installFonts();

    MessageCounter desktop;
    ui::ScreenRegistry registry(desktop);
    screens::defineAll(registry);
    registry.show(velmo::screens::menuScreen);
    std::unique_ptr<bench::PaintWatch> watch;
    QObject::connect(&registry, &ui::ScreenRegistry::loadedScreen, [&](const QString &loaded) {
        if (loaded == name)
            watch = std::make_unique<bench::PaintWatch>(registry.loaded(loaded));
    });
    registry.show(name);
    if (!bench::spinUntil([&] { return watch && watch->painted; })) {
        std::fprintf(stderr, "print: %s never painted\n", qPrintable(name));
        return 1;
    }
    demo::settle(3);
    ui::Screen &report = *registry.loaded(name);

    // The page as it is sent: printing hides both buttons first.
    report.setControlVisible("cmdPrint", false);
    report.setControlVisible("cmdKakunin", false);
    std::vector<double> render;
    qsizetype bytes = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        bytes = ui::renderScreenPdf(report).size();
        render.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    report.setControlVisible("cmdPrint", true);
    report.setControlVisible("cmdKakunin", true);

    std::vector<double> print;
    auto *button = report.button(QStringLiteral("cmdPrint"));
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        button->click();
        print.push_back(double(clock.nsecsElapsed()) / 1e6);
        demo::settle(3);
        if (!desktop.messages.isEmpty()) {
            std::fprintf(stderr, "print: %s\n", qPrintable(desktop.messages.join(' ')));
            return 1;
        }
    }
    std::printf("screen=%s jobs=%d\n", qPrintable(name), runs);
    std::printf(
        "median_print_ms=%.2f max_print_ms=%.2f median_render_ms=%.2f pdf_sent_bytes=%lld\n",
        bench::median(print), bench::maximum(print), bench::median(render),
        static_cast<long long>(bytes));
    return 0;
}
