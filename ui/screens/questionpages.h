#pragma once

// frmKIVO1 .. frmKIVO6: seven items a page, each answered by one of five push
// options in its frame. The answers live only in those options; they are read
// once, when "回答終了" scores the test.

#include "catalogue.h"
#include "design.h"
#include "scoring.h"

namespace velmo::ui
{
class ScreenRegistry;
}

namespace velmo::screens
{

// The shared page design with the differences of page `page` (1..6) applied.
ui::ScreenDesign questionPageDesign(int page);
ui::ScreenDefinition questionPageDefinition(int page);

// Shows pages 6 .. 1, so that page 1 is in front, then clears every answer.
void StartTest(ui::ScreenRegistry &registry);

// The chosen option of every item on the six pages, as they stand.
AnswerSheet ReadAnswerSheet(ui::ScreenRegistry &registry);

} // namespace velmo::screens
