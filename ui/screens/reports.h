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

// What a control of a report is for; it decides kind, font and caption.
enum class ReportPart {
    Title,       // lblHyoudai: the scale's report title
    BandCaption, // Label1: band and player type
    Heading,     // Label3, Label6, Label7: a section heading
    Body,        // Label2, Label4, Label5, Label8: a section's prose
    Panel,       // Picture1, Picture2: prose drawn when the screen loads
    Picture,     // Image1, Image2
};

enum class Section { None, Opening, Comments, Behaviour, Handling };

struct ReportControl {
    ReportPart part;
    Section section;
    const char *name;
    int index; // array member, -1 for a plain control
    int left;  // twips
    int top;
    int width;
    int height;
    double points = 0;             // 0: the part's usual size
    const char *caption = nullptr; // band captions only
};

struct ReportScreen {
    const char *name; // e.g. "frmIyokuLow"
    Scale scale;
    Band band;
    const char *caption;                     // title bar
    std::span<const ReportControl> controls; // all but the two buttons
};

std::span<const ReportScreen> reportScreens();

// Throws std::logic_error for a name that is not a report.
ui::ScreenDesign reportDesign(std::string_view screen);

void defineReports(ui::ScreenRegistry &registry);

} // namespace velmo::screens
