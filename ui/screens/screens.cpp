// Every screen defined, and the screens wired to each other.

#include "screens.h"

#include "content.h"
#include "explanations.h"
#include "mainmenu.h"
#include "profile.h"
#include "questionpages.h"
#include "registry.h"
#include "reports.h"
#include "screen.h"

namespace velmo::screens
{

ui::Handler startTestAction()
{
    // Captures nothing, so the handler can be kept after this call returns; the screen it was
    // invoked from is ignored.
    return [](ui::ScreenRegistry &registry, ui::Screen &) { StartTest(registry); };
}

ui::Wording productWording()
{
    return {
        .programName = QStringLiteral("ヴェルモ"),
        .picture = QStringLiteral("図"),
        .emptyDrawing = QStringLiteral("描画欄"),
        .line = QStringLiteral("線"),
        .spokenCaption =
            [](const QString &caption) {
                // Only a caption that is exactly the arrow is replaced; "> 2", for instance, falls
                // through and is spoken as written.
                if (caption == QLatin1String(">"))
                    return QStringLiteral("次へ");
                if (caption == QLatin1String("<"))
                    return QStringLiteral("前へ");
                return caption;
            },
        .captionText =
            [](const ui::CaptionSource &source) {
                const QString file = QString::fromUtf8(source.file);
                // A negative line selects the whole text of the file; zero and up pick a single
                // line, so -1 goes to content::text and 0 to content::line.
                return source.line < 0 ? content::text(file) : content::line(file, source.line);
            },
    };
}

// screenNames runs this too, so a screen family added here also appears in its list.
void defineAll(ui::ScreenRegistry &registry)
{
    registry.setWording(productWording());
    registry.define(mainMenuDefinition(startTestAction()));
    // Pages count from 1 and pageCount itself is included.
    for (int page = 1; page <= pageCount; ++page)
        registry.define(questionPageDefinition(page));
    registry.define(profileDefinition());
    defineReports(registry);
    defineExplanations(registry);
}

QStringList screenNames()
{
    // Defining makes no window; the desktop is never asked for anything.
    ui::QtDesktop desktop;
    // Declared after the desktop it is given, so it is destroyed first.
    ui::ScreenRegistry registry(desktop);
    defineAll(registry);
    return registry.definedScreens();
}

} // namespace velmo::screens
