// The fourteen band reports from one table.

#include "reports.h"

#include "designkit.h"
#include "drivepanels.h"
#include "printsequence.h"
#include "registry.h"
#include "screen.h"

#include <QString>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velmo::screens
{
namespace
{

using ui::ControlDesign;
using ui::ControlKind;

constexpr int clientWidth = 15240; // twips: larger than every other screen
constexpr int clientHeight = 11115;

// Row builders, one per part: a part fixes a control's kind, font and caption,
// so that a row holds only where the control stands.
constexpr const char *titleName = "lblHyoudai";

// The scale's report title; its caption is the catalogue's.
constexpr ControlDesign title(int left, int top, int width)
{
    return {.name = titleName,
            .left = left,
            .top = top,
            .width = width,
            .height = 360,
            .font = fonts::title,
            .backColor = ui::sysHighlightText,
            .autoSize = true,
            .readingStop = ui::ReadingStop::WholeScreen};
}

// Band and player type.
constexpr ControlDesign band(int index, int left, int top, int width, int height,
                             const char *caption, double points = 0)
{
    return {.name = "Label1",
            .index = index,
            .caption = caption,
            .left = left,
            .top = top,
            .width = width,
            .height = height,
            .font = points > 0 ? fonts::sized(fonts::band, points) : fonts::band,
            .backColor = ui::sysHighlightText,
            .autoSize = true};
}

enum class Section { Comments, Behaviour, Handling };

constexpr ControlDesign heading(Section section, int index, int left, int top)
{
    const auto row = [&](const char *name, const char *caption, int width) {
        return ControlDesign{.name = name,
                             .index = index,
                             .caption = caption,
                             .left = left,
                             .top = top,
                             .width = width,
                             .height = 285,
                             .font = fonts::heading,
                             .backColor = ui::sysHighlightText,
                             .autoSize = true};
    };
    switch (section) {
    case Section::Comments:
        return row("Label3", "代表的コメント", 2100);
    case Section::Behaviour:
        return row("Label6", "共通する挙動", 1800);
    case Section::Handling:
        break;
    }
    return row("Label7", "状況の処理", 1500);
}

// A section's prose: a label without a caption, its text read from the file
// named after the screen and the control.
constexpr ControlDesign body(const char *name, int index, int left, int top, int width, int height,
                             double points = 0)
{
    return {.name = name,
            .index = index,
            .left = left,
            .top = top,
            .width = width,
            .height = height,
            .font = points > 0 ? fonts::sized(fonts::prose, points) : fonts::prose,
            .backColor = ui::sysHighlightText};
}

// Prose drawn when the screen loads. No font of its own: the Load handler sets
// what the drawing needs.
constexpr ControlDesign panel(const char *name, int left, int top, int width, int height)
{
    return {.kind = ControlKind::PictureBox,
            .name = name,
            .left = left,
            .top = top,
            .width = width,
            .height = height,
            .backColor = ui::sysHighlightText,
            .autoRedraw = false};
}

// Shown at the picture's own size, from the picture table.
constexpr ControlDesign picture(const char *name, int left, int top)
{
    return {.kind = ControlKind::Image, .name = name, .left = left, .top = top};
}

constexpr bool isTitle(const ControlDesign &c)
{
    return std::string_view(c.name) == titleName;
}

constexpr bool isBody(const ControlDesign &c)
{
    return c.kind == ControlKind::Label && !*c.caption && !isTitle(c);
}

constexpr auto Comments = Section::Comments;
constexpr auto Behaviour = Section::Behaviour;
constexpr auto Handling = Section::Handling;

// Everything but the two buttons, which stand alike on every report.
// Left column: opening, comments; right column: common behaviour, handling.

// The whole prose is drawn into Picture1; the head stands 60 twips higher.
constexpr ControlDesign iyokuLow[] = {
    title(480, 180, 750),
    band(-1, 1380, 240, 6135, 285, "■低得点（5～10点）－「べつに、かまわんさ・・・・・」"),
    panel("Picture1", 240, 720, 7275, 3735),
    picture("Image1", 3300, 7080),
};

// Picture boxes stand where Label2 and Label4 would; Picture2 covers 75
// twips of Image1's top.
constexpr ControlDesign iyokuHigh[] = {
    title(420, 240, 750),
    band(-1, 1320, 300, 4320, 285, "■高得点（25～30点）－完全主義者"),
    panel("Picture1", 240, 720, 7275, 4935),
    heading(Comments, -1, 360, 5760),
    panel("Picture2", 240, 6120, 7275, 3315),
    heading(Behaviour, -1, 7860, 540),
    body("Label5", -1, 7800, 900, 7215, 5115),
    heading(Handling, -1, 7860, 6120),
    body("Label8", -1, 7800, 6480, 7215, 4515),
    picture("Image1", 2940, 9360),
};

// The common behaviour starts at the foot of the left column (Label6(1),
// Label4(1)) and goes on at the top of the right one without a heading.
constexpr ControlDesign kakusinLow[] = {
    title(420, 240, 750),
    band(-1, 1320, 300, 4350, 285, "■低得点（5～10点）－脅迫される者"),
    body("Label2", -1, 300, 720, 7215, 5595),
    heading(Comments, -1, 360, 6420),
    body("Label4", 0, 300, 6780, 7275, 1695),
    heading(Behaviour, 1, 300, 8640),
    body("Label4", 1, 240, 9000, 7275, 1995),
    body("Label5", -1, 7800, 720, 7215, 2895),
    heading(Handling, -1, 7860, 3840),
    body("Label8", -1, 7800, 4200, 7215, 6795),
};

// Label4 starts 360 twips below its heading, as on every other report,
// instead of under it; its bottom edge stays at 10995.
constexpr ControlDesign kakusinHigh[] = {
    title(420, 240, 750),
    band(-1, 1320, 300, 5190, 285, "■高得点（25～30点）－殺し屋（ザ・キラー）"),
    body("Label2", -1, 300, 720, 7215, 6075),
    heading(Comments, -1, 300, 8460),
    body("Label4", -1, 240, 8820, 7275, 2175),
    heading(Behaviour, -1, 7860, 600),
    body("Label5", -1, 7800, 960, 7215, 5595),
    heading(Handling, -1, 7860, 6600),
    body("Label8", -1, 7800, 6960, 7215, 4035),
    picture("Image1", 5820, 6600),
};

// The handling heading is flush with its body.
constexpr ControlDesign binkanLow[] = {
    title(420, 240, 750),
    band(-1, 1320, 300, 4425, 285, "■低得点（5～10点）－慎重な打球者"),
    body("Label2", -1, 300, 660, 7215, 4035),
    heading(Comments, -1, 360, 6660),
    body("Label4", -1, 300, 7020, 7275, 3975),
    heading(Behaviour, -1, 7860, 660),
    body("Label5", -1, 7800, 1020, 7215, 3555),
    heading(Handling, -1, 7800, 5100),
    body("Label8", -1, 7800, 5460, 7215, 5535),
    picture("Image1", 2880, 4920),
};

constexpr ControlDesign binkanHigh[] = {
    title(420, 240, 750),
    band(-1, 1320, 300, 4005, 285, "■高得点（25～30点）－過敏な人"),
    body("Label2", -1, 300, 720, 7215, 4395),
    heading(Comments, -1, 360, 5400),
    body("Label4", -1, 300, 5760, 7275, 3495),
    heading(Behaviour, -1, 7860, 360),
    body("Label5", -1, 7800, 720, 7215, 6375),
    heading(Handling, -1, 7860, 7440),
    body("Label8", -1, 7800, 7800, 7215, 3195),
    picture("Image1", 2700, 9240),
};

constexpr ControlDesign kintyouLow[] = {
    title(420, 240, 1860),
    band(-1, 2520, 300, 3885, 285, "■低得点（5～10点）－神経病み"),
    body("Label2", -1, 360, 720, 7215, 3495),
    heading(Comments, -1, 360, 5760),
    body("Label4", -1, 300, 6120, 7275, 4215),
    heading(Behaviour, -1, 7860, 360),
    body("Label5", -1, 7800, 720, 7215, 4875),
    heading(Handling, -1, 7860, 5760),
    body("Label8", -1, 7800, 6120, 7215, 2895),
    picture("Image1", 5640, 4380),
};

// Two pictures, and a handling body 7275 wide.
constexpr ControlDesign kintyouHigh[] = {
    title(420, 240, 1860),
    band(-1, 2580, 300, 4725, 285, "■高得点（25～30点）－氷山のような人"),
    body("Label2", -1, 360, 720, 7215, 3435),
    heading(Comments, -1, 360, 5760),
    body("Label4", -1, 300, 6120, 7275, 1875),
    heading(Behaviour, -1, 7860, 360),
    body("Label5", -1, 7800, 720, 7215, 2595),
    heading(Handling, -1, 7860, 5760),
    body("Label8", -1, 7800, 6120, 7275, 1815),
    picture("Image1", 4620, 4380),
    picture("Image2", 11040, 4020),
};

// The right column's bodies are set at 12.75 points.
constexpr ControlDesign sinraiLow[] = {
    title(420, 240, 750),
    band(-1, 1440, 300, 4320, 285, "■低得点（5～10点）－不安な・・・・・"),
    body("Label2", -1, 360, 720, 7215, 5715),
    heading(Comments, -1, 420, 7620),
    body("Label4", -1, 360, 7980, 7275, 3015),
    heading(Behaviour, -1, 7860, 360),
    body("Label5", -1, 7800, 720, 7215, 4875, 12.75),
    heading(Handling, -1, 7860, 5760),
    body("Label8", -1, 7800, 6120, 7215, 4875, 12.75),
    picture("Image1", 5280, 6300),
};

// Split common behaviour as on frmKakusinLow, with the array roles the
// other way round; the title and the handling section stand off the usual
// edges.
constexpr ControlDesign sinraiHigh[] = {
    title(300, 240, 750),
    band(-1, 1320, 300, 4230, 285, "■高得点（25～30点）－うぬぼれ屋"),
    body("Label2", -1, 240, 720, 7215, 4035),
    heading(Comments, -1, 300, 4920),
    body("Label4", 1, 240, 5280, 7275, 2235),
    heading(Behaviour, 1, 300, 7620),
    body("Label4", 0, 240, 7980, 7275, 2955),
    body("Label5", -1, 7800, 720, 7215, 3495),
    heading(Handling, -1, 7920, 5700),
    body("Label8", -1, 7860, 6060, 7215, 4875),
    picture("Image1", 12060, 4260),
};

constexpr ControlDesign sekininLow[] = {
    title(420, 240, 1875),
    band(-1, 2460, 300, 4425, 285, "■低得点（5～10点）－言いわけ大将"),
    body("Label2", -1, 360, 720, 7215, 6015),
    heading(Comments, -1, 300, 7860),
    body("Label4", -1, 240, 8220, 7275, 2715),
    heading(Behaviour, -1, 7860, 360),
    body("Label5", -1, 7800, 720, 7215, 3735),
    heading(Handling, -1, 7860, 5760),
    body("Label8", -1, 7800, 6120, 7215, 855),
    picture("Image1", 5220, 6600),
};

// The band caption is split: the type name in a smaller face, 60 twips
// lower; the handling section stands 60 twips further left. The design puts
// the type name at 5340, but the stand-in Gothic sets the band part about 60
// twips wider than its 2895, so that its dash would touch the 「; 5400 keeps
// them apart. The longest band caption ends 150 twips short of the right
// column, level with a heading at 360, and the two read as one line: the
// behaviour section starts 240 lower, at 600 as on frmKakusinHigh, and its
// body gives up a line so that the handling section stays where it is.
constexpr ControlDesign sekininHigh[] = {
    title(420, 240, 1875),
    band(0, 2460, 300, 2895, 285, "■高得点（25～30点）－"),
    band(1, 5400, 360, 2310, 225, "「アイアム・ソーリィ」人間", 11.25),
    body("Label2", -1, 360, 720, 7215, 2295),
    heading(Comments, -1, 360, 5760),
    body("Label4", -1, 300, 6120, 7275, 2895),
    heading(Behaviour, -1, 7860, 600),
    body("Label5", -1, 7800, 960, 7215, 3495),
    heading(Handling, -1, 7800, 4560),
    body("Label8", -1, 7740, 4920, 7215, 6015),
    picture("Image1", 2940, 3600),
};

// No picture; the handling body is set at 12.75 points.
constexpr ControlDesign renmaLow[] = {
    title(420, 240, 1500),
    band(-1, 2100, 300, 4110, 285, "■低得点（5～10点）－混沌たる者"),
    body("Label2", -1, 360, 720, 7215, 6495),
    heading(Comments, -1, 300, 7320),
    body("Label4", -1, 240, 7680, 7275, 3315),
    heading(Behaviour, -1, 7860, 360),
    body("Label5", -1, 7800, 720, 7215, 3195),
    heading(Handling, -1, 7860, 3960),
    body("Label8", -1, 7800, 4320, 7215, 6735, 12.75),
};

constexpr ControlDesign renmaHigh[] = {
    title(420, 240, 1500),
    band(-1, 2100, 300, 4095, 285, "■高得点（25～30点）－タビネズミ"),
    body("Label2", -1, 360, 720, 7215, 3255),
    heading(Comments, -1, 300, 5640),
    body("Label4", -1, 240, 6000, 7275, 4815),
    heading(Behaviour, -1, 7860, 360),
    body("Label5", -1, 7800, 720, 7215, 2595),
    heading(Handling, -1, 7860, 4140),
    body("Label8", -1, 7800, 4500, 7215, 5175),
    picture("Image1", 5280, 4200),
};

// Each scale's two reports, low and high; their names and captions come from
// the scale catalogue.
struct ScaleReports {
    Scale scale;
    std::span<const ControlDesign> low, high;
};

constexpr ScaleReports scaleReports[] = {
    {Scale::Iyoku, iyokuLow, iyokuHigh},    {Scale::Kakusin, kakusinLow, kakusinHigh},
    {Scale::Binkan, binkanLow, binkanHigh}, {Scale::Kintyou, kintyouLow, kintyouHigh},
    {Scale::Sinrai, sinraiLow, sinraiHigh}, {Scale::Sekinin, sekininLow, sekininHigh},
    {Scale::Renma, renmaLow, renmaHigh},
};

// Its text's resource, ":/text/reports/<screen>/<name>[_<index>].txt", for a
// row that is a body; empty for any other row.
std::string bodyFile(const char *screen, const ControlDesign &c)
{
    if (!isBody(c))
        return {};
    std::string file = std::string(":/text/reports/") + screen + "/" + c.name;
    if (c.index >= 0)
        file += "_" + std::to_string(c.index);
    return file + ".txt";
}

// The texts that the designs point into, made once and kept.
struct Reports {
    std::vector<std::string> captions; // the title bars, as "意欲－低得点（5～10）"
    std::vector<ReportScreen> screens;
    std::vector<std::vector<std::string>> bodyFiles; // by screen, then by row
};

const Reports &reports()
{
    static const Reports all = [] {
        Reports out;
        constexpr std::size_t count = std::size(scaleReports) * 2;
        out.captions.reserve(count); // the screens point into these
        for (const ScaleReports &row : scaleReports) {
            const ScaleInfo &info = scaleInfo(row.scale);
            for (const Band band : {Band::Low, Band::High}) {
                const Literal name = band == Band::Low ? info.lowReport : info.highReport;
                out.captions.push_back(std::string(info.reportTitle) + "－" +
                                       std::string(bandCaption(band)));
                out.screens.push_back({name.c_str(), row.scale, band, out.captions.back().c_str(),
                                       band == Band::Low ? row.low : row.high});
                std::vector<std::string> &files = out.bodyFiles.emplace_back();
                for (const ControlDesign &c : out.screens.back().controls)
                    files.push_back(bodyFile(name.c_str(), c));
            }
        }
        return out;
    }();
    return all;
}

// The focus starts on "印刷"; the picture boxes come after both buttons.
constexpr ControlDesign buttons[] = {
    {.kind = ControlKind::CommandButton,
     .name = "cmdPrint",
     .caption = "印刷",
     .left = 12840,
     .top = 120,
     .width = 1095,
     .height = 375,
     .tabIndex = 0},
    {.kind = ControlKind::CommandButton,
     .name = "cmdKakunin",
     .caption = "確認",
     .left = 13980,
     .top = 120,
     .width = 1095,
     .height = 375,
     .tabIndex = 1},
};
constexpr int firstPanelTabIndex = 2;

// Its position in reports().
std::size_t reportIndex(std::string_view name)
{
    const std::vector<ReportScreen> &screens = reports().screens;
    for (std::size_t s = 0; s < screens.size(); ++s)
        if (name == screens[s].name)
            return s;
    throw std::logic_error("not a report screen: " + std::string(name));
}

} // namespace

std::span<const ReportScreen> reportScreens()
{
    return reports().screens;
}

ui::ScreenDesign reportDesign(std::string_view name)
{
    const std::size_t index = reportIndex(name);
    const ReportScreen &screen = reports().screens[index];
    const std::vector<std::string> &bodyFiles = reports().bodyFiles[index];
    ui::ScreenDesign design;
    design.window = {
        .caption = screen.caption, .clientWidth = clientWidth, .clientHeight = clientHeight};
    design.controls.assign(std::begin(buttons), std::end(buttons));
    // What a row leaves to its screen.
    int panelTab = firstPanelTabIndex;
    for (std::size_t row = 0; row < screen.controls.size(); ++row) {
        ControlDesign c = screen.controls[row];
        if (c.kind == ControlKind::Image)
            c = pictureControl(screen.name, c.name, c.left, c.top);
        else if (c.kind == ControlKind::PictureBox)
            c.tabIndex = panelTab++;
        else if (isTitle(c))
            c.caption = scaleInfo(screen.scale).reportTitle.c_str();
        else if (isBody(c))
            c.captionSource = {bodyFiles[row].c_str()};
        design.controls.push_back(c);
    }
    return design;
}

void defineReports(ui::ScreenRegistry &registry)
{
    for (const ReportScreen &s : reports().screens) {
        const std::string_view name = s.name;
        registry.define({
            .name = QString::fromUtf8(s.name),
            .design = [name] { return reportDesign(name); },
            .load = hasDrivePanels(name) ? ui::onScreen(drawDrivePanels) : ui::Handler(),
            .clicks =
                {
                    {"cmdKakunin", [](ui::ScreenRegistry &registry,
                                      ui::Screen &self) { registry.unload(self.name()); }},
                    {"cmdPrint",
                     [](ui::ScreenRegistry &registry, ui::Screen &self) {
                         ui::printSequence(registry, self, "cmdPrint", "cmdKakunin");
                     }},
                },
        });
    }
}

} // namespace velmo::screens
