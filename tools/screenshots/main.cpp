// Writes every screen of the application to <folder>/<name>.png, as the user
// would see it right after it opens, for looking at layouts by eye.
//
//   QT_QPA_PLATFORM=offscreen screenshots OUTDIR [SCREEN...]

#include "registry.h"
#include "scales.h"
#include "screen.h"
#include "screens.h"
#include "units.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTextStream>

#include <cstdio>

using namespace velmo;

namespace
{

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Ink that is not the window's background: a screen that shows nothing is a fault.
bool showsSomething(const QImage &image, QRgb background)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background)
                return true;
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QTextStream err(stderr);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        err << "usage: screenshots OUTDIR [SCREEN...]\n";
        return 2;
    }
    const QDir out(args.first());
    if (!out.mkpath(QStringLiteral("."))) {
        err << "screenshots: cannot create " << out.path() << "\n";
        return 1;
    }
    ui::installFonts();
    // Some screens show totals; a spread of bands gives them something to show.
    const std::int16_t totals[] = {27, 8, 15, 25, 10, 18, 6};
    for (Scale scale : allScales())
        mjBunseki::setTotal(scale, totals[scaleNumber(scale) - 1]);

    ui::ScreenRegistry registry;
    screens::defineAll(registry);
    const QStringList names = args.size() > 1 ? args.mid(1) : registry.definedScreens();
    int failures = 0;
    for (const QString &name : names) {
        if (!registry.isDefined(name)) {
            err << "screenshots: " << name << " is not defined in this build\n";
            continue;
        }
        registry.show(name);
        settle();
        ui::Screen *screen = registry.loaded(name);
        if (!screen) {
            err << "screenshots: " << name << " did not stay loaded\n";
            ++failures;
            continue;
        }
        const QImage image = screen->grab().toImage();
        const QString file = out.filePath(name + QStringLiteral(".png"));
        if (!showsSomething(image, screen->palette().color(QPalette::Window).rgb()) ||
            !image.save(file)) {
            err << "screenshots: " << name << " gave no picture\n";
            ++failures;
            continue;
        }
        registry.unload(name);
        settle();
    }
    return failures == 0 ? 0 : 1;
}
