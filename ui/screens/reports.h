#pragma once

// The fourteen band reports: one table of screens, each with its own table of
// controls, and two button handlers. "確認" unloads the report, "印刷" prints it and leaves it in
// front. The two drive reports also draw text panels when they load (drivepanels.h).

#include "design.h"
#include "scales.h"

#include <span>
#include <string_view>

namespace velmo::ui
{
class ScreenRegistry;
}

namespace velmo::screens
{

struct ReportScreen {
    const char *name; // e.g. "frmIyokuLow"
    Scale scale;
    Band band;
    const char *caption; // title bar
    // All but the two buttons, as the screen's table has them. reportDesign
    // gives the title its caption, the bodies their texts, the panels their tab
    // stops and the pictures their size.
    std::span<const ui::ControlDesign> controls;
};

std::span<const ReportScreen> reportScreens();

// Throws std::logic_error for a name that is not a report.
ui::ScreenDesign reportDesign(std::string_view screen);

void defineReports(ui::ScreenRegistry &registry);

} // namespace velmo::screens
