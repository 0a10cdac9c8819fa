#pragma once

// frmSaiten: the seven totals as numbers and as a red profile line over a grid,
// the print button and the report sequence that closes the test.

#include "design.h"

namespace velmo::ui
{
class Screen;
}

namespace velmo::screens
{

ui::ScreenDesign profileDesign();
ui::ScreenDefinition profileDefinition();

} // namespace velmo::screens
