#pragma once

// Every screen of the application, and the wiring between screen families.

#include "design.h"

#include <QStringList>

namespace velmo::ui
{
class ScreenRegistry;
}

namespace velmo::screens
{

// The product's words for the framework: the program's name, what a screen
// reader calls pictures and lines, the arrows said as words, and the reader of
// caption resources.
ui::Wording productWording();

// Sets the product's words and defines every screen of the application.
void defineAll(ui::ScreenRegistry &registry);

// Every screen the program defines, in the order defineAll defines them.
QStringList screenNames();

// What テスト実行 does: the question pages shown, page 1 in front, every answer
// cleared. The menu is handed it here, where the screens are wired together.
ui::Handler startTestAction();

} // namespace velmo::screens
