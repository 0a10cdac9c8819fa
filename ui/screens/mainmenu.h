#pragma once

// frmBunseki, the home screen: the introduction, the seven trait buttons, the
// start of a test and the only way to end the application.

#include "design.h"

namespace velmo::screens
{

ui::ScreenDesign mainMenuDesign();
ui::ScreenDefinition mainMenuDefinition();

} // namespace velmo::screens
