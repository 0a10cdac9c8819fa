#pragma once

// Every screen of the application, and the wiring between screen families.

#include "design.h"

namespace velmo::ui
{
class ScreenRegistry;
}

namespace velmo::screens
{

// Defines every screen of the application in the registry.
void defineAll(ui::ScreenRegistry &registry);

// What テスト実行 does: the question pages shown, page 1 in front, every answer
// cleared. The menu is handed it here, where the screens are wired together.
ui::Handler startTestAction();

} // namespace velmo::screens
