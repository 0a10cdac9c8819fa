// Writes every screen of the application to <folder>/<name>.png, as the user
// would see it right after it opens, for looking at layouts by eye.
//
//   QT_QPA_PLATFORM=offscreen screenshots OUTDIR [SCREEN...]

#include "demo.h"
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

// The pictures show each design at its own size, whatever screen the platform
// has (the offscreen one is 800 x 800, less than a band report).
class RoomyDesktop : public ui::QtDesktop
{
  public:
    QRect screenArea() const override { return QRect(0, 0, 8192, 8192); }
    QRect workArea() const override { return screenArea(); }
    QMargins frameMargins() const override { return {}; }
    // Every picture is taken of its own window; the offscreen platform, which
    // stacks nothing, would only warn.
    void raise(QWidget &) override {}
    void activate(QWidget &window) override { window.activateWindow(); }
};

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
    demo::setTotals();

    RoomyDesktop desktop;
    ui::ScreenRegistry registry(desktop);
    screens::defineAll(registry);
    const QStringList names = args.size() > 1 ? args.mid(1) : screens::screenNames();
    int failures = 0;
    for (const QString &name : names) {
        if (!registry.isDefined(name)) {
            err << "screenshots: " << name << " is not defined in this build\n";
            continue;
        }
        registry.show(name);
        demo::settle(3);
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
        demo::settle(3);
    }
    return failures == 0 ? 0 : 1;
}
