// The profile: the seven scores, the drawn line, and the reports.

#include "profile.h"

#include "catalogue.h"
#include "designkit.h"
#include "printsequence.h"
#include "registry.h"
#include "scoring.h"
#include "screen.h"

namespace velmo::screens
{

using namespace velmo::ui;

namespace
{

// One row per scale in canonical order. The trust row's labels and underline sit
// 60 twips above the common pitch; its point stays on its chart row. The array
// indices of Line3 and Label4 are names only and do not follow the rows.
struct ProfileRow {
    Scale scale; // names the score label
    int scoreTop;
    int underlineIndex;
    int underlineY;
    int nameIndex;
    const char *nameCaption; // padded to about one width
    int nameTop;
    int nameWidth;
};

constexpr ProfileRow rows[scaleCount] = {
    {.scale = Scale::Iyoku,
     .scoreTop = 1380,
     .underlineIndex = 0,
     .underlineY = 1680,
     .nameIndex = 0,
     .nameCaption = "意\u3000\u3000  \u3000欲",
     .nameTop = 1440,
     .nameWidth = 1230},
    {.scale = Scale::Kakusin,
     .scoreTop = 2340,
     .underlineIndex = 1,
     .underlineY = 2640,
     .nameIndex = 1,
     .nameCaption = "確   \u3000 \u3000信",
     .nameTop = 2400,
     .nameWidth = 1230},
    {.scale = Scale::Binkan,
     .scoreTop = 3300,
     .underlineIndex = 3,
     .underlineY = 3600,
     .nameIndex = 2,
     .nameCaption = "敏\u3000 感 \u3000さ",
     .nameTop = 3360,
     .nameWidth = 1245},
    {.scale = Scale::Kintyou,
     .scoreTop = 4260,
     .underlineIndex = 4,
     .underlineY = 4560,
     .nameIndex = 3,
     .nameCaption = "緊張の制御",
     .nameTop = 4320,
     .nameWidth = 1260},
    {.scale = Scale::Sinrai,
     .scoreTop = 5160,
     .underlineIndex = 2,
     .underlineY = 5460,
     .nameIndex = 5,
     .nameCaption = "信\u3000 \u3000 \u3000頼",
     .nameTop = 5220,
     .nameWidth = 1230},
    {.scale = Scale::Sekinin,
     .scoreTop = 6180,
     .underlineIndex = 5,
     .underlineY = 6480,
     .nameIndex = 4,
     .nameCaption = "個人的責任",
     .nameTop = 6240,
     .nameWidth = 1275},
    {.scale = Scale::Renma,
     .scoreTop = 7140,
     .underlineIndex = 6,
     .underlineY = 7440,
     .nameIndex = 6,
     .nameCaption = "自 己 練 磨",
     .nameTop = 7200,
     .nameWidth = 1290},
};

// The grid spans 3360,720 to 9360,8400: nine rules across, six scores down.
constexpr int gridLeft = 3360, gridTop = 720, gridRight = 9360, gridBottom = 8400;
constexpr int ruleCount = 9;                                       // Line1(0..8), 960 apart
constexpr int scoreRuleX[] = {9360, 3360, 4560, 5760, 6960, 8160}; // Line2(0..5)

struct AxisNumber {
    const char *caption;
    int left;
    int width;
};
constexpr AxisNumber axisNumbers[] = {
    {.caption = "5", .left = 3360, .width = 90},   {.caption = "10", .left = 4500, .width = 180},
    {.caption = "15", .left = 5700, .width = 180}, {.caption = "20", .left = 6900, .width = 180},
    {.caption = "25", .left = 8100, .width = 180}, {.caption = "30", .left = 9300, .width = 180}};

constexpr std::uint32_t profileColor = 0x0800FF; // &H0800FF&

// One score point is 240 twips; 5 falls on the grid's left border. Not clamped.
int profileX(int total)
{
    return 2160 + 240 * total;
}

// The chart row a scale's point lies on: 960 twips apart from the first, the
// pitch of the grid's rules.
int chartRowY(Scale scale)
{
    return 1680 + 960 * (scaleNumber(scale) - 1);
}

// A screen reader hears each score with its scale, as "意欲 30", and all seven
// as the window's description when it comes to the front.
void fillScores(Screen &s)
{
    QStringList spoken;
    for (const ProfileRow &row : rows) {
        const QString score = QString::number(mjBunseki::total(row.scale));
        const std::string_view name = scaleInfo(row.scale).name;
        spoken << fromCatalogue(name) + QLatin1Char(' ') + score;
        LabelControl *label = s.label(fromCatalogue(scaleInfo(row.scale).scoreLabel));
        label->setCaption(score);
        label->setAccessibleName(spoken.last());
    }
    s.setAccessibleDescription(spoken.join(QStringLiteral("、")));
}

// Six segments, each drawn unshifted and 10 twips to either side: one thick line.
void drawProfileLine(Screen &s)
{
    const QColor color = resolveColor(profileColor, s.palette());
    for (int k = 1; k < scaleCount; ++k) {
        const Scale upper = scaleAt(k), lower = scaleAt(k + 1);
        const int x1 = profileX(mjBunseki::total(upper)), y1 = chartRowY(upper);
        const int x2 = profileX(mjBunseki::total(lower)), y2 = chartRowY(lower);
        for (int shift : {0, 10, -10})
            s.drawCanvasLine(x1 + shift, y1, x2 + shift, y2, color);
    }
}

// The reports open in plan order; then the test is closed, this screen last.
void reportSequence(ScreenRegistry &registry, Screen &s)
{
    for (std::string_view report : PlanReports())
        registry.show(fromCatalogue(report));
    for (int page = 1; page <= pageCount; ++page)
        registry.unload(questionPageName(page));
    registry.unload(s.name());
}

} // namespace

// The buttons and headings; one row of controls per scale, the grid and the axis follow.
constexpr ControlDesign profileControls[] = {
    {.kind = ControlKind::CommandButton,
     .name = "cmdPrint",
     .caption = "印刷",
     .left = 420,
     .top = 7920,
     .width = 1155,
     .height = 495,
     .tabIndex = 0},
    {.kind = ControlKind::CommandButton,
     .name = "cmdHoukoku",
     .caption = "診断報告",
     .left = 1680,
     .top = 7920,
     .width = 1155,
     .height = 495,
     .tabIndex = 1},
    {.kind = ControlKind::Label,
     .name = "Label1",
     .caption = "■あなたの情動反応プロフィール",
     .left = 120,
     .top = 120,
     .width = 4155,
     .height = 285,
     .font = fonts::profileHead,
     .backColor = sysHighlightText,
     .tabIndex = 2,
     .autoSize = true},
    {.kind = ControlKind::Label,
     .name = "Label3",
     .caption = " あなたの得点 ",
     .left = 900,
     .top = 600,
     .width = 1530,
     .height = 240,
     .font = fonts::scoreHead,
     .backColor = sysHighlightText,
     .tabIndex = 3,
     .autoSize = true},
};

ScreenDesign profileDesign()
{
    ScreenDesign d{
        .window = {.caption = "プロフィール", .autoRedraw = true},
        .controls = {std::begin(profileControls), std::end(profileControls)},
    };
    int tab = 4;
    for (const ProfileRow &row : rows) {
        d.controls.push_back({.kind = ControlKind::Label,
                              .name = scaleInfo(row.scale).scoreLabel.c_str(),
                              .left = 660,
                              .top = row.scoreTop,
                              .width = 435,
                              .height = 315,
                              .font = fonts::score,
                              .backColor = sysHighlightText,
                              .tabIndex = tab++,
                              .alignment = 1,
                              .readingStop = ReadingStop::Itself});
        d.controls.push_back({.kind = ControlKind::Line,
                              .name = "Line3",
                              .index = row.underlineIndex,
                              .tabIndex = tab++,
                              .ends = {1200, row.underlineY, 480, row.underlineY}});
        d.controls.push_back({.kind = ControlKind::Label,
                              .name = "Label4",
                              .index = row.nameIndex,
                              .caption = row.nameCaption,
                              .left = 1440,
                              .top = row.nameTop,
                              .width = row.nameWidth,
                              .height = 240,
                              .font = fonts::caption,
                              .backColor = sysHighlightText,
                              .tabIndex = tab++,
                              .autoSize = true});
    }
    for (int n = 0; n < ruleCount; ++n)
        d.controls.push_back({.kind = ControlKind::Line,
                              .name = "Line1",
                              .index = n,
                              .tabIndex = tab++,
                              .ends = {gridRight, gridTop + 960 * n, gridLeft, gridTop + 960 * n}});
    for (int n = 0; n < int(std::size(scoreRuleX)); ++n)
        d.controls.push_back({.kind = ControlKind::Line,
                              .name = "Line2",
                              .index = n,
                              .tabIndex = tab++,
                              .ends = {scoreRuleX[n], gridTop, scoreRuleX[n], gridBottom}});
    for (int n = 0; n < int(std::size(axisNumbers)); ++n)
        d.controls.push_back({.kind = ControlKind::Label,
                              .name = "Label2",
                              .index = n,
                              .caption = axisNumbers[n].caption,
                              .left = axisNumbers[n].left,
                              .top = 480,
                              .width = axisNumbers[n].width,
                              .height = 180,
                              .backColor = sysHighlightText,
                              .tabIndex = tab++,
                              .autoSize = true});
    return d;
}

ScreenDefinition profileDefinition()
{
    return {
        .name = profileScreen,
        .design = profileDesign,
        .load = onScreen(fillScores),
        .activate = onScreen(drawProfileLine),
        .clicks =
            {
                {QStringLiteral("cmdPrint"),
                 [](ScreenRegistry &registry, Screen &s) {
                     printSequence(registry, s, "cmdPrint", "cmdHoukoku");
                 }},
                {QStringLiteral("cmdHoukoku"), reportSequence},
            },
    };
}

} // namespace velmo::screens
