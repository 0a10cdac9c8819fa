// The seven explanation screens from one design and a table.

#include "explanations.h"

#include "catalogue.h"
#include "designkit.h"
#include "printsequence.h"
#include "registry.h"
#include "screen.h"

#include <QString>

#include <array>
#include <stdexcept>
#include <string>

namespace velmo::screens
{
namespace
{

using ui::ControlDesign;
using ui::ControlKind;

// One explanation screen: where its lines, title, picture and buttons stand, in twips.
struct ExplanationScreen {
    Scale scale; // names the screen, its caption and its title
    // Label n shows line n of the scale's text file, so lines of the file beyond this count are
    // not shown.
    int lineCount;
    int textLeft;
    // Counts from 0 like the label index: the 2 of the Binkan row moves its third line to 660
    // while the others stay at 600. As no label has index -1, the default moves nothing.
    int shiftedLine = -1; // the one line that stands elsewhere, or -1
    int shiftedLeft = 0;
    int titleLeft;
    int titleWidth;
    int imageLeft; // the picture is shown at its own size
    // Has to clear the last text line. With the 14 lines of Kakusin the text ends at 900 + 300 *
    // 13 + 255 = 5055, and the picture starts at 5520.
    int imageTop;
    int printLeft; // "戻る" stands 1740 twips to the right, on the same top
    int printTop;
};

// Both the lookup by name and the registration walk this array, so a row added here is registered
// as a screen too; its scale then needs a screen name in the catalogue, a text file and a row in
// the picture table.
constexpr ExplanationScreen screens[] = {
    {.scale = Scale::Iyoku,
     .lineCount = 8,
     .textLeft = 540,
     .titleLeft = 660,
     .titleWidth = 750,
     .imageLeft = 1680,
     .imageTop = 4440,
     .printLeft = 3300,
     .printTop = 7680},
    {.scale = Scale::Kakusin,
     .lineCount = 14,
     .textLeft = 540,
     .titleLeft = 660,
     .titleWidth = 750,
     .imageLeft = 1680,
     .imageTop = 5520,
     .printLeft = 3360,
     .printTop = 7680},
    {.scale = Scale::Binkan,
     .lineCount = 7,
     .textLeft = 600,
     .shiftedLine = 2,
     .shiftedLeft = 660,
     .titleLeft = 720,
     .titleWidth = 1035,
     .imageLeft = 1740,
     .imageTop = 4200,
     .printLeft = 3240,
     .printTop = 7620},
    {.scale = Scale::Kintyou,
     .lineCount = 5,
     .textLeft = 600,
     .titleLeft = 720,
     .titleWidth = 1860,
     .imageLeft = 1500,
     .imageTop = 3840,
     .printLeft = 3240,
     .printTop = 7620},
    {.scale = Scale::Sinrai,
     .lineCount = 8,
     .textLeft = 660,
     .titleLeft = 780,
     .titleWidth = 750,
     .imageLeft = 1740,
     .imageTop = 4320,
     .printLeft = 3420,
     .printTop = 7560},
    {.scale = Scale::Sekinin,
     .lineCount = 12,
     .textLeft = 540,
     .shiftedLine = 1,
     .shiftedLeft = 600,
     .titleLeft = 660,
     .titleWidth = 1875,
     .imageLeft = 1800,
     .imageTop = 5040,
     .printLeft = 3420,
     .printTop = 7620},
    {.scale = Scale::Renma,
     .lineCount = 9,
     .textLeft = 540,
     .titleLeft = 660,
     .titleWidth = 1500,
     .imageLeft = 1740,
     .imageTop = 4560,
     .printLeft = 3360,
     .printTop = 7620},
};

constexpr int titleTop = 420;
constexpr int firstLineTop = 900; // 480 below the title's top
// Greater than lineHeight, which leaves 45 twips free between two lines.
constexpr int linePitch = 300;
constexpr int lineWidth = 8775;
constexpr int lineHeight = 255;
constexpr int buttonWidth = 1455;
constexpr int buttonHeight = 555;
// Measured from left edge to left edge, so it must stay above buttonWidth: 1740 - 1455 leaves a
// gap of 285 twips.
constexpr int goBackOffset = 1740;

// The pointer leads into the catalogue's own string and nothing is copied, so it is good only as
// long as the catalogue entry is.
const char *screenName(const ExplanationScreen &s)
{
    return scaleInfo(s.scale).explanationScreen.c_str();
}

// Compares the name with the catalogue's screen name of each row in turn. The result refers to a
// row of the constant table, so callers may keep the reference.
const ExplanationScreen &explanationScreen(std::string_view name)
{
    for (const ExplanationScreen &s : screens)
        if (name == scaleInfo(s.scale).explanationScreen)
            return s;
    throw std::logic_error("not an explanation screen: " + std::string(name));
}

// The resource of a scale's display lines. The designs point into these, so
// each is made once and kept.
const char *explanationFile(Scale scale)
{
    // Filled by the first call and never changed afterwards, which keeps the c_str() pointers held
    // by the designs valid. Scale numbers start at 1 and the array at 0, hence the - 1 both when
    // filling and when reading.
    static const std::array<std::string, scaleCount> files = [] {
        std::array<std::string, scaleCount> made;
        for (Scale scale : allScales())
            made[scaleNumber(scale) - 1] = std::string(":/text/explanations/") +
                                           std::string(scaleInfo(scale).explanationScreen) + ".txt";
        return made;
    }();
    return files[scaleNumber(scale) - 1].c_str();
}

// Ends like "戻る": once the print sequence has returned, the menu is shown and this screen is not
// unloaded.
void printAndReturn(ui::ScreenRegistry &registry, ui::Screen &self)
{
    ui::printSequence(registry, self, QStringLiteral("cmdPrint"), QStringLiteral("cmdGoBak"));
    registry.show(menuScreen);
}

} // namespace

QString explanationText(Scale scale)
{
    return QString::fromUtf8(explanationFile(scale));
}

// Builds a new design on each call, but the design holds pointers into the catalogue and the kept
// file names rather than copies of the texts. The lookup comes first, so an unknown name throws
// before anything is built.
ui::ScreenDesign explanationDesign(std::string_view name)
{
    const ExplanationScreen &s = explanationScreen(name);
    // Caption and title are the scale's name.
    const char *caption = scaleInfo(s.scale).name.c_str();
    ui::ScreenDesign design;
    design.window = {.caption = caption};
    design.controls.push_back({.kind = ControlKind::Label,
                               .name = "lblHyoudai",
                               .caption = caption,
                               .left = s.titleLeft,
                               .top = titleTop,
                               .width = s.titleWidth,
                               .height = 360,
                               .font = fonts::title,
                               .backColor = ui::sysHighlightText,
                               .autoSize = true,
                               .readingStop = ui::ReadingStop::WholeScreen});
    const char *text = explanationFile(s.scale);
    // The labels share one name and differ by index. In the Sekinin row, n = 1 gives left 600, the
    // shifted value, and top 900 + 300 = 1200; n = 2 gives left 540 and top 1500.
    for (int n = 0; n < s.lineCount; ++n)
        design.controls.push_back({.kind = ControlKind::Label,
                                   .name = "lblKossi",
                                   .index = n,
                                   .left = n == s.shiftedLine ? s.shiftedLeft : s.textLeft,
                                   .top = firstLineTop + linePitch * n,
                                   .width = lineWidth,
                                   .height = lineHeight,
                                   .font = fonts::line,
                                   .backColor = ui::sysHighlightText,
                                   .foreColor = ui::sysWindowText,
                                   .captionSource = {text, n}});
    // The table gives only the position, as the size comes from the picture. This throws
    // std::logic_error if the picture table has no "Image1" for this screen.
    design.controls.push_back(pictureControl(screenName(s), "Image1", s.imageLeft, s.imageTop));
    // The focus starts on "戻る".
    design.controls.push_back({.kind = ControlKind::CommandButton,
                               .name = "cmdPrint",
                               .caption = "印刷",
                               .left = s.printLeft,
                               .top = s.printTop,
                               .width = buttonWidth,
                               .height = buttonHeight,
                               .tabIndex = 1});
    // Placed from the print button, so moving that one moves both: in the Iyoku row 3300 + 1740 =
    // 5040. The tab index, not the place in the list, puts this button before "印刷".
    design.controls.push_back({.kind = ControlKind::CommandButton,
                               .name = "cmdGoBak",
                               .caption = "戻る",
                               .left = s.printLeft + goBackOffset,
                               .top = s.printTop,
                               .width = buttonWidth,
                               .height = buttonHeight,
                               .tabIndex = 0});
    return design;
}

void defineExplanations(ui::ScreenRegistry &registry)
{
    for (const ExplanationScreen &s : screens) {
        // The design handler below copies this view but not its characters, and runs after the
        // loop has moved on. The view must therefore refer to the catalogue's string and not to a
        // temporary one.
        const std::string_view name = scaleInfo(s.scale).explanationScreen;
        registry.define({
            .name = fromCatalogue(name),
            .design = [name] { return explanationDesign(name); },
            .clicks =
                {
                    {"cmdGoBak",
                     [](ui::ScreenRegistry &registry, ui::Screen &) { registry.show(menuScreen); }},
                    {"cmdPrint", printAndReturn},
                },
        });
    }
}

} // namespace velmo::screens
