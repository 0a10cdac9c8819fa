#pragma once

// frmBunseki, the home screen: the introduction, the seven trait buttons, the
// start of a test and the only way to end the application.

#include "design.h"

namespace velmo::screens
{

ui::ScreenDesign mainMenuDesign();
// テスト実行 runs `startTest`: the menu does not know the question pages.
ui::ScreenDefinition mainMenuDefinition(ui::Handler startTest);

} // namespace velmo::screens
