#pragma once

// frmKIVO1 .. frmKIVO6: seven items a page, each answered by one of five push
// options in its frame. The answers live only in those options; they are read
// once, when "回答終了" scores the test.

#include "design.h"
#include "scoring.h"

namespace velmo::ui
{
class ScreenRegistry;
}

namespace velmo::screens
{

inline constexpr int questionPageCount = 6;

QString questionPageName(int page); // "frmKIVO1" .. "frmKIVO6"

// The shared page design with the differences of page `page` (1..6) applied.
ui::ScreenDesign questionPageDesign(int page);
ui::ScreenDefinition questionPageDefinition(int page);

// Shows pages 6 .. 1, so that page 1 is in front, then clears every answer.
void StartTest(ui::ScreenRegistry &registry);

// The chosen option of every item on the six pages, as they stand.
AnswerSheet ReadAnswerSheet(ui::ScreenRegistry &registry);

// A caption resource naming line `line` of `resource` (":/text/x.txt#n"). Design
// tables hold plain C strings, so the composed string is kept for the whole run.
const char *resourceLine(const char *resource, int line);

} // namespace velmo::screens
