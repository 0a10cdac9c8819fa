#pragma once

// The seven trait explanation screens: one design for all seven, with each
// screen's own values in a table. Created by the menu's first Show and kept
// until the end; "戻る" and "印刷" bring the menu back to the front.

#include "design.h"
#include "scales.h"

#include <string_view>

namespace velmo::ui
{
class ScreenRegistry;
}

namespace velmo::screens
{

QString explanationText(Scale scale); // resource of its display lines

// Throws std::logic_error for a name that is not an explanation screen.
ui::ScreenDesign explanationDesign(std::string_view screen);

void defineExplanations(ui::ScreenRegistry &registry);

} // namespace velmo::screens
