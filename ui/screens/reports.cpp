// The fourteen band reports from one table.

#include "reports.h"

#include "captions.h"
#include "drivepanels.h"
#include "pictures.h"
#include "printing.h"
#include "registry.h"
#include "screen.h"

#include <QString>

#include <cstring>
#include <stdexcept>

namespace velmo::screens
{
namespace
{

using ui::ControlDesign;
using ui::ControlKind;
using ui::FontDesign;

constexpr int clientWidth = 15240; // twips: larger than every other screen
constexpr int clientHeight = 11115;

constexpr ReportScreen screens[] = {
    {"frmIyokuLow", Scale::Iyoku, Band::Low, "意欲－低得点（5～10）"},
    {"frmIyokuHigh", Scale::Iyoku, Band::High, "意欲－高得点（25～30）"},
    {"frmKakusinLow", Scale::Kakusin, Band::Low, "確信－低得点（5～10）"},
    {"frmKakusinHigh", Scale::Kakusin, Band::High, "確信－高得点（25～30）"},
    {"frmBinkanLow", Scale::Binkan, Band::Low, "敏感－低得点（5～10）"},
    {"frmBinkanHigh", Scale::Binkan, Band::High, "敏感－高得点（25～30）"},
    {"frmKintyouLow", Scale::Kintyou, Band::Low, "緊張の制御－低得点（5～10）"},
    {"frmKintyouHigh", Scale::Kintyou, Band::High, "緊張の制御－高得点（25～30）"},
    {"frmSinraiLow", Scale::Sinrai, Band::Low, "信頼－低得点（5～10）"},
    {"frmSinraiHigh", Scale::Sinrai, Band::High, "信頼－高得点（25～30）"},
    {"frmSekininLow", Scale::Sekinin, Band::Low, "個人的責任－低得点（5～10）"},
    {"frmSekininHigh", Scale::Sekinin, Band::High, "個人的責任－高得点（25～30）"},
    {"frmRenmaLow", Scale::Renma, Band::Low, "自己練磨－低得点（5～10）"},
    {"frmRenmaHigh", Scale::Renma, Band::High, "自己練磨－高得点（25～30）"},
};

// Row builders, so that the table below reads like the layout it describes.
constexpr ReportControl title(const char *s, int left, int top, int width)
{
    return {s, ReportPart::Title, Section::None, "lblHyoudai", -1, left, top, width, 360};
}
constexpr ReportControl band(const char *s, int index, int left, int top, int width, int height,
                             const char *caption, double points = 0)
{
    return {s,
            ReportPart::BandCaption,
            Section::None,
            "Label1",
            index,
            left,
            top,
            width,
            height,
            points,
            caption};
}
constexpr ReportControl heading(const char *s, Section section, int index, int left, int top)
{
    switch (section) {
    case Section::Comments:
        return {s, ReportPart::Heading, section, "Label3", index, left, top, 2100, 285};
    case Section::Behaviour:
        return {s, ReportPart::Heading, section, "Label6", index, left, top, 1800, 285};
    default:
        return {s, ReportPart::Heading, section, "Label7", index, left, top, 1500, 285};
    }
}
constexpr ReportControl body(const char *s, Section section, const char *name, int index, int left,
                             int top, int width, int height, double points = 0)
{
    return {s, ReportPart::Body, section, name, index, left, top, width, height, points};
}
constexpr ReportControl panel(const char *s, Section section, const char *name, int left, int top,
                              int width, int height)
{
    return {s, ReportPart::Panel, section, name, -1, left, top, width, height};
}
constexpr ReportControl picture(const char *s, const char *name, int left, int top, int width,
                                int height)
{
    return {s, ReportPart::Picture, Section::None, name, -1, left, top, width, height};
}

constexpr auto Opening = Section::Opening;
constexpr auto Comments = Section::Comments;
constexpr auto Behaviour = Section::Behaviour;
constexpr auto Handling = Section::Handling;

// Everything but the two buttons, which stand alike on every report.
// Left column: opening, comments; right column: common behaviour, handling.
const ReportControl controls[] = {
    // The whole prose is drawn into Picture1; the head stands 60 twips higher.
    title("frmIyokuLow", 480, 180, 750),
    band("frmIyokuLow", -1, 1380, 240, 6135, 285,
         "■低得点（5～10点）－「べつに、かまわんさ・・・・・」"),
    panel("frmIyokuLow", Opening, "Picture1", 240, 720, 7275, 3735),
    picture("frmIyokuLow", "Image1", 3300, 7080, 1605, 1575),

    // Picture boxes stand where Label2 and Label4 would; Picture2 covers 75
    // twips of Image1's top.
    title("frmIyokuHigh", 420, 240, 750),
    band("frmIyokuHigh", -1, 1320, 300, 4320, 285, "■高得点（25～30点）－完全主義者"),
    panel("frmIyokuHigh", Opening, "Picture1", 240, 720, 7275, 4935),
    heading("frmIyokuHigh", Comments, -1, 360, 5760),
    panel("frmIyokuHigh", Comments, "Picture2", 240, 6120, 7275, 3315),
    heading("frmIyokuHigh", Behaviour, -1, 7860, 540),
    body("frmIyokuHigh", Behaviour, "Label5", -1, 7800, 900, 7215, 5115),
    heading("frmIyokuHigh", Handling, -1, 7860, 6120),
    body("frmIyokuHigh", Handling, "Label8", -1, 7800, 6480, 7215, 4515),
    picture("frmIyokuHigh", "Image1", 2940, 9360, 1680, 1650),

    // The common behaviour starts at the foot of the left column (Label6(1),
    // Label4(1)) and goes on at the top of the right one without a heading.
    title("frmKakusinLow", 420, 240, 750),
    band("frmKakusinLow", -1, 1320, 300, 4350, 285, "■低得点（5～10点）－脅迫される者"),
    body("frmKakusinLow", Opening, "Label2", -1, 300, 720, 7215, 5595),
    heading("frmKakusinLow", Comments, -1, 360, 6420),
    body("frmKakusinLow", Comments, "Label4", 0, 300, 6780, 7275, 1695),
    heading("frmKakusinLow", Behaviour, 1, 300, 8640),
    body("frmKakusinLow", Behaviour, "Label4", 1, 240, 9000, 7275, 1995),
    body("frmKakusinLow", Behaviour, "Label5", -1, 7800, 720, 7215, 2895),
    heading("frmKakusinLow", Handling, -1, 7860, 3840),
    body("frmKakusinLow", Handling, "Label8", -1, 7800, 4200, 7215, 6795),

    // Label4 starts 360 twips below its heading, as on every other report,
    // instead of under it; its bottom edge stays at 10995.
    title("frmKakusinHigh", 420, 240, 750),
    band("frmKakusinHigh", -1, 1320, 300, 5190, 285, "■高得点（25～30点）－殺し屋（ザ・キラー）"),
    body("frmKakusinHigh", Opening, "Label2", -1, 300, 720, 7215, 6075),
    heading("frmKakusinHigh", Comments, -1, 300, 8460),
    body("frmKakusinHigh", Comments, "Label4", -1, 240, 8820, 7275, 2175),
    heading("frmKakusinHigh", Behaviour, -1, 7860, 600),
    body("frmKakusinHigh", Behaviour, "Label5", -1, 7800, 960, 7215, 5595),
    heading("frmKakusinHigh", Handling, -1, 7860, 6600),
    body("frmKakusinHigh", Handling, "Label8", -1, 7800, 6960, 7215, 4035),
    picture("frmKakusinHigh", "Image1", 5820, 6600, 1650, 1575),

    // The handling heading is flush with its body.
    title("frmBinkanLow", 420, 240, 750),
    band("frmBinkanLow", -1, 1320, 300, 4425, 285, "■低得点（5～10点）－慎重な打球者"),
    body("frmBinkanLow", Opening, "Label2", -1, 300, 660, 7215, 4035),
    heading("frmBinkanLow", Comments, -1, 360, 6660),
    body("frmBinkanLow", Comments, "Label4", -1, 300, 7020, 7275, 3975),
    heading("frmBinkanLow", Behaviour, -1, 7860, 660),
    body("frmBinkanLow", Behaviour, "Label5", -1, 7800, 1020, 7215, 3555),
    heading("frmBinkanLow", Handling, -1, 7800, 5100),
    body("frmBinkanLow", Handling, "Label8", -1, 7800, 5460, 7215, 5535),
    picture("frmBinkanLow", "Image1", 2880, 4920, 1500, 1620),

    title("frmBinkanHigh", 420, 240, 750),
    band("frmBinkanHigh", -1, 1320, 300, 4005, 285, "■高得点（25～30点）－過敏な人"),
    body("frmBinkanHigh", Opening, "Label2", -1, 300, 720, 7215, 4395),
    heading("frmBinkanHigh", Comments, -1, 360, 5400),
    body("frmBinkanHigh", Comments, "Label4", -1, 300, 5760, 7275, 3495),
    heading("frmBinkanHigh", Behaviour, -1, 7860, 360),
    body("frmBinkanHigh", Behaviour, "Label5", -1, 7800, 720, 7215, 6375),
    heading("frmBinkanHigh", Handling, -1, 7860, 7440),
    body("frmBinkanHigh", Handling, "Label8", -1, 7800, 7800, 7215, 3195),
    picture("frmBinkanHigh", "Image1", 2700, 9240, 1530, 1605),

    title("frmKintyouLow", 420, 240, 1860),
    band("frmKintyouLow", -1, 2520, 300, 3885, 285, "■低得点（5～10点）－神経病み"),
    body("frmKintyouLow", Opening, "Label2", -1, 360, 720, 7215, 3495),
    heading("frmKintyouLow", Comments, -1, 360, 5760),
    body("frmKintyouLow", Comments, "Label4", -1, 300, 6120, 7275, 4215),
    heading("frmKintyouLow", Behaviour, -1, 7860, 360),
    body("frmKintyouLow", Behaviour, "Label5", -1, 7800, 720, 7215, 4875),
    heading("frmKintyouLow", Handling, -1, 7860, 5760),
    body("frmKintyouLow", Handling, "Label8", -1, 7800, 6120, 7215, 2895),
    picture("frmKintyouLow", "Image1", 5640, 4380, 1515, 1590),

    // Two pictures, and a handling body 7275 wide.
    title("frmKintyouHigh", 420, 240, 1860),
    band("frmKintyouHigh", -1, 2580, 300, 4725, 285, "■高得点（25～30点）－氷山のような人"),
    body("frmKintyouHigh", Opening, "Label2", -1, 360, 720, 7215, 3435),
    heading("frmKintyouHigh", Comments, -1, 360, 5760),
    body("frmKintyouHigh", Comments, "Label4", -1, 300, 6120, 7275, 1875),
    heading("frmKintyouHigh", Behaviour, -1, 7860, 360),
    body("frmKintyouHigh", Behaviour, "Label5", -1, 7800, 720, 7215, 2595),
    heading("frmKintyouHigh", Handling, -1, 7860, 5760),
    body("frmKintyouHigh", Handling, "Label8", -1, 7800, 6120, 7275, 1815),
    picture("frmKintyouHigh", "Image1", 4620, 4380, 1605, 1560),
    picture("frmKintyouHigh", "Image2", 11040, 4020, 1470, 1650),

    // The right column's bodies are set at 12.75 points.
    title("frmSinraiLow", 420, 240, 750),
    band("frmSinraiLow", -1, 1440, 300, 4320, 285, "■低得点（5～10点）－不安な・・・・・"),
    body("frmSinraiLow", Opening, "Label2", -1, 360, 720, 7215, 5715),
    heading("frmSinraiLow", Comments, -1, 420, 7620),
    body("frmSinraiLow", Comments, "Label4", -1, 360, 7980, 7275, 3015),
    heading("frmSinraiLow", Behaviour, -1, 7860, 360),
    body("frmSinraiLow", Behaviour, "Label5", -1, 7800, 720, 7215, 4875, 12.75),
    heading("frmSinraiLow", Handling, -1, 7860, 5760),
    body("frmSinraiLow", Handling, "Label8", -1, 7800, 6120, 7215, 4875, 12.75),
    picture("frmSinraiLow", "Image1", 5280, 6300, 1500, 1635),

    // Split common behaviour as on frmKakusinLow, with the array roles the
    // other way round; the title and the handling section stand off the usual
    // edges.
    title("frmSinraiHigh", 300, 240, 750),
    band("frmSinraiHigh", -1, 1320, 300, 4230, 285, "■高得点（25～30点）－うぬぼれ屋"),
    body("frmSinraiHigh", Opening, "Label2", -1, 240, 720, 7215, 4035),
    heading("frmSinraiHigh", Comments, -1, 300, 4920),
    body("frmSinraiHigh", Comments, "Label4", 1, 240, 5280, 7275, 2235),
    heading("frmSinraiHigh", Behaviour, 1, 300, 7620),
    body("frmSinraiHigh", Behaviour, "Label4", 0, 240, 7980, 7275, 2955),
    body("frmSinraiHigh", Behaviour, "Label5", -1, 7800, 720, 7215, 3495),
    heading("frmSinraiHigh", Handling, -1, 7920, 5700),
    body("frmSinraiHigh", Handling, "Label8", -1, 7860, 6060, 7215, 4875),
    picture("frmSinraiHigh", "Image1", 12060, 4260, 1680, 1695),

    title("frmSekininLow", 420, 240, 1875),
    band("frmSekininLow", -1, 2460, 300, 4425, 285, "■低得点（5～10点）－言いわけ大将"),
    body("frmSekininLow", Opening, "Label2", -1, 360, 720, 7215, 6015),
    heading("frmSekininLow", Comments, -1, 300, 7860),
    body("frmSekininLow", Comments, "Label4", -1, 240, 8220, 7275, 2715),
    heading("frmSekininLow", Behaviour, -1, 7860, 360),
    body("frmSekininLow", Behaviour, "Label5", -1, 7800, 720, 7215, 3735),
    heading("frmSekininLow", Handling, -1, 7860, 5760),
    body("frmSekininLow", Handling, "Label8", -1, 7800, 6120, 7215, 855),
    picture("frmSekininLow", "Image1", 5220, 6600, 1620, 1425),

    // The band caption is split: the type name in a smaller face, 60 twips
    // lower; the handling section stands 60 twips further left. The design puts
    // the type name at 5340, but the stand-in Gothic sets the band part about 60
    // twips wider than its 2895, so that its dash would touch the 「; 5400 keeps
    // them apart.
    title("frmSekininHigh", 420, 240, 1875),
    band("frmSekininHigh", 0, 2460, 300, 2895, 285, "■高得点（25～30点）－"),
    band("frmSekininHigh", 1, 5400, 360, 2310, 225, "「アイアム・ソーリィ」人間", 11.25),
    body("frmSekininHigh", Opening, "Label2", -1, 360, 720, 7215, 2295),
    heading("frmSekininHigh", Comments, -1, 360, 5760),
    body("frmSekininHigh", Comments, "Label4", -1, 300, 6120, 7275, 2895),
    heading("frmSekininHigh", Behaviour, -1, 7860, 360),
    body("frmSekininHigh", Behaviour, "Label5", -1, 7800, 720, 7215, 3735),
    heading("frmSekininHigh", Handling, -1, 7800, 4560),
    body("frmSekininHigh", Handling, "Label8", -1, 7740, 4920, 7215, 6015),
    picture("frmSekininHigh", "Image1", 2940, 3600, 1650, 1500),

    // No picture; the handling body is set at 12.75 points.
    title("frmRenmaLow", 420, 240, 1500),
    band("frmRenmaLow", -1, 2100, 300, 4110, 285, "■低得点（5～10点）－混沌たる者"),
    body("frmRenmaLow", Opening, "Label2", -1, 360, 720, 7215, 6495),
    heading("frmRenmaLow", Comments, -1, 300, 7320),
    body("frmRenmaLow", Comments, "Label4", -1, 240, 7680, 7275, 3315),
    heading("frmRenmaLow", Behaviour, -1, 7860, 360),
    body("frmRenmaLow", Behaviour, "Label5", -1, 7800, 720, 7215, 3195),
    heading("frmRenmaLow", Handling, -1, 7860, 3960),
    body("frmRenmaLow", Handling, "Label8", -1, 7800, 4320, 7215, 6735, 12.75),

    title("frmRenmaHigh", 420, 240, 1500),
    band("frmRenmaHigh", -1, 2100, 300, 4095, 285, "■高得点（25～30点）－タビネズミ"),
    body("frmRenmaHigh", Opening, "Label2", -1, 360, 720, 7215, 3255),
    heading("frmRenmaHigh", Comments, -1, 300, 5640),
    body("frmRenmaHigh", Comments, "Label4", -1, 240, 6000, 7275, 4815),
    heading("frmRenmaHigh", Behaviour, -1, 7860, 360),
    body("frmRenmaHigh", Behaviour, "Label5", -1, 7800, 720, 7215, 2595),
    heading("frmRenmaHigh", Handling, -1, 7860, 4140),
    body("frmRenmaHigh", Handling, "Label8", -1, 7800, 4500, 7215, 5175),
    picture("frmRenmaHigh", "Image1", 5280, 4200, 1470, 1650),
};

// The focus starts on "印刷"; the picture boxes come after both buttons.
const ControlDesign buttons[] = {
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

const char *headingCaption(Section section)
{
    switch (section) {
    case Section::Comments:
        return "代表的コメント";
    case Section::Behaviour:
        return "共通する挙動";
    default:
        return "状況の処理";
    }
}

const char *bodyResource(const ReportControl &c)
{
    QString file = QString::fromUtf8(c.name);
    if (c.index >= 0)
        file += QStringLiteral("_%1").arg(c.index);
    return keptCaption(
        QStringLiteral(":/text/reports/%1/%2.txt").arg(QString::fromUtf8(c.screen), file));
}

const char *pictureFor(const ReportControl &c)
{
    for (const PictureUse &use : pictureUses())
        if (std::strcmp(use.screen, c.screen) == 0 && std::strcmp(use.control, c.name) == 0)
            return use.resource;
    throw std::logic_error(std::string("no picture for ") + c.screen + "." + c.name);
}

const ReportScreen &reportScreen(std::string_view name)
{
    for (const ReportScreen &s : screens)
        if (name == s.name)
            return s;
    throw std::logic_error("not a report screen: " + std::string(name));
}

ControlDesign controlDesign(const ReportScreen &screen, const ReportControl &c, int &panelTab)
{
    ControlDesign d{.name = c.name,
                    .index = c.index,
                    .left = c.left,
                    .top = c.top,
                    .width = c.width,
                    .height = c.height,
                    .backColor = ui::sysHighlightText};
    const auto points = [&](double usual) { return c.points > 0 ? c.points : usual; };
    switch (c.part) {
    case ReportPart::Title:
        // The catalogue's titles are string literals, so their data ends in a NUL.
        d.caption = scaleInfo(screen.scale).reportTitle.data();
        d.font = {"ＭＳ Ｐ明朝", 18, true, true};
        d.autoSize = true;
        d.readingStop = ui::ReadingStop::WholeScreen;
        break;
    case ReportPart::BandCaption:
        d.caption = c.caption;
        d.font = {"ＭＳ Ｐゴシック", points(14.25)};
        d.autoSize = true;
        break;
    case ReportPart::Heading:
        d.caption = headingCaption(c.section);
        d.font = {"ＭＳ 明朝", 14.25, true};
        d.autoSize = true;
        break;
    case ReportPart::Body:
        d.captionResource = bodyResource(c);
        d.font = {"ＭＳ 明朝", points(12)};
        break;
    case ReportPart::Panel:
        // No font of its own: the Load handler sets what the drawing needs.
        d.kind = ControlKind::PictureBox;
        d.autoRedraw = false;
        d.tabIndex = panelTab++;
        break;
    case ReportPart::Picture:
        d.kind = ControlKind::Image;
        d.backColor = ui::noColor;
        d.picture = pictureFor(c);
        break;
    }
    return d;
}

} // namespace

std::span<const ReportScreen> reportScreens()
{
    return screens;
}

std::span<const ReportControl> reportControls()
{
    return controls;
}

ui::ScreenDesign reportDesign(std::string_view name)
{
    const ReportScreen &screen = reportScreen(name);
    ui::ScreenDesign design;
    design.window = {screen.caption, clientWidth, clientHeight, false, false, ui::sysHighlightText};
    design.controls.assign(std::begin(buttons), std::end(buttons));
    int panelTab = firstPanelTabIndex;
    for (const ReportControl &c : controls)
        if (name == c.screen)
            design.controls.push_back(controlDesign(screen, c, panelTab));
    return design;
}

void defineReports(ui::ScreenRegistry &registry)
{
    for (const ReportScreen &s : screens) {
        const std::string_view name = s.name;
        registry.define({
            .name = QString::fromUtf8(s.name),
            .design = [name] { return reportDesign(name); },
            .load = hasDrivePanels(name) ? ui::Handler(drawDrivePanels) : ui::Handler(),
            .clicks =
                {
                    {"cmdKakunin", [](ui::Screen &self) { self.registry().unload(self.name()); }},
                    {"cmdPrint",
                     [](ui::Screen &self) { ui::printSequence(self, "cmdPrint", "cmdKakunin"); }},
                },
        });
    }
}

} // namespace velmo::screens
