// Every screen defined, and the screens wired to each other.

#include "screens.h"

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
    return [](ui::Screen &s) { StartTest(s.registry()); };
}

void defineAll(ui::ScreenRegistry &registry)
{
    registry.define(mainMenuDefinition(startTestAction()));
    for (int page = 1; page <= questionPageCount; ++page)
        registry.define(questionPageDefinition(page));
    registry.define(profileDefinition());
    defineReports(registry);
    defineExplanations(registry);
}

} // namespace velmo::screens
