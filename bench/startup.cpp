// Our real start-up path (app/startup.h, as main() calls it) up to the end of
// the main menu's first paint, then quits. The shipped program has no switch
// for this.
// Exits 1 when the menu painted without its 21 introduction lines and nine
// buttons in view.

#include "measure.h"

#include "controls.h"
#include "registry.h"
#include "screen.h"
#include "startup.h"

#include <QApplication>
#include <QTimer>

#include <memory>

namespace
{

bool inView(const velmo::ui::Screen &screen, const QWidget *w)
{
    return w && w->isVisible() && screen.rect().contains(w->geometry());
}

// Every introduction line shows text, every button stands in the window.
int menuComplete(const velmo::ui::Screen &menu)
{
    int missing = 0;
    for (int n = 0; n < 21; ++n) {
        const auto *line = menu.label(QStringLiteral("lblKossi(%1)").arg(n));
        if (!inView(menu, line) || line->caption().isEmpty() || line->visibleLineCount() < 1)
            ++missing;
    }
    for (const char *name : {"cmdIyoku", "cmdKakusin", "cmdbinnkan", "cmdKintyou", "cmdSinrai",
                             "cmdSekinin", "cmdRenma", "cmdVelmo", "Command1"})
        if (!inView(menu, menu.button(QString::fromLatin1(name))))
            ++missing;
    return missing;
}

} // namespace

int main(int argc, char *argv[])
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    velmo::app::catchStartupMessages();
    QApplication app(argc, argv);
    velmo::app::startupMessagesDone();
    const std::unique_ptr<velmo::ui::Desktop> desktop = velmo::app::platformDesktop();
    velmo::ui::ScreenRegistry registry(*desktop);
    const QString &home = velmo::app::homeScreen;
    // Watching from the moment the menu exists, in case a platform paints inside show().
    std::unique_ptr<bench::PaintWatch> watch;
    int missing = -1;
    QObject::connect(&registry, &velmo::ui::ScreenRegistry::loadedScreen, [&](const QString &name) {
        if (name != home || watch)
            return;
        velmo::ui::Screen *menu = registry.loaded(home);
        watch = std::make_unique<bench::PaintWatch>(menu, [&, menu] {
            std::printf("first_paint_ms=%.2f\n", double(sinceMain.nsecsElapsed()) / 1e6);
            missing = menuComplete(*menu);
            // exit, not quit: quit asks every window to close, and screens refuse.
            QTimer::singleShot(0, &app, [] { QCoreApplication::exit(0); });
        });
    });
    if (!velmo::app::start(registry))
        return 1;
    app.exec();
    if (missing != 0) {
        std::fprintf(stderr, "startup: the menu painted with %d of its lines and buttons missing\n",
                     missing);
        return 1;
    }
    return 0;
}
