// The profile: the seven scores, the drawn line, and the reports.

#include "profile.h"

#include "catalogue.h"
#include "printing.h"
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
    Scale scale;
    const char *scoreLabel;
    int scoreTop;
    int underlineIndex;
    int underlineY;
    int nameIndex;
    const char *nameCaption; // padded to about one width
    int nameTop;
    int nameWidth;
};

constexpr ProfileRow rows[scaleCount] = {
    {Scale::Iyoku, "lblIyoku", 1380, 0, 1680, 0, "意\u3000\u3000  \u3000欲", 1440, 1230},
    {Scale::Kakusin, "lblKakusin", 2340, 1, 2640, 1, "確   \u3000 \u3000信", 2400, 1230},
    {Scale::Binkan, "lblBinkan", 3300, 3, 3600, 2, "敏\u3000 感 \u3000さ", 3360, 1245},
    {Scale::Kintyou, "lblKintyou", 4260, 4, 4560, 3, "緊張の制御", 4320, 1260},
    {Scale::Sinrai, "lblSinrai", 5160, 2, 5460, 5, "信\u3000 \u3000 \u3000頼", 5220, 1230},
    {Scale::Sekinin, "lblSekinin", 6180, 5, 6480, 4, "個人的責任", 6240, 1275},
    {Scale::Renma, "lblRenma", 7140, 6, 7440, 6, "自 己 練 磨", 7200, 1290},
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
constexpr AxisNumber axisNumbers[] = {{"5", 3360, 90},   {"10", 4500, 180}, {"15", 5700, 180},
                                      {"20", 6900, 180}, {"25", 8100, 180}, {"30", 9300, 180}};

constexpr std::uint32_t profileColor = 0x0800FF; // &H0800FF&

// One score point is 240 twips; 5 falls on the grid's left border. Not clamped.
int profileX(int total)
{
    return 2160 + 240 * total;
}

// A screen reader hears each score with its scale, as "意欲 30", and all seven
// as the window's description when it comes to the front.
void fillScores(Screen &s)
{
    QStringList spoken;
    for (const ProfileRow &row : rows) {
        const QString score = QString::number(mjBunseki::total(row.scale));
        const std::string_view name = scaleInfo(row.scale).name;
        spoken << QString::fromUtf8(name.data(), qsizetype(name.size())) + QLatin1Char(' ') + score;
        LabelControl *label = s.label(QString::fromUtf8(row.scoreLabel));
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
        const int x1 = profileX(mjBunseki::total(upper)), y1 = scaleInfo(upper).profileRowY;
        const int x2 = profileX(mjBunseki::total(lower)), y2 = scaleInfo(lower).profileRowY;
        for (int shift : {0, 10, -10})
            s.drawCanvasLine(x1 + shift, y1, x2 + shift, y2, color);
    }
}

// The reports open in plan order; then the test is closed, this screen last.
void reportSequence(Screen &s)
{
    ScreenRegistry &registry = s.registry();
    for (std::string_view report : PlanReports())
        registry.show(QString::fromUtf8(report.data(), qsizetype(report.size())));
    for (int page = 1; page <= questionPageCount; ++page)
        registry.unload(questionPageName(page));
    registry.unload(s.name());
}

} // namespace

ScreenDesign profileDesign()
{
    ScreenDesign d{
        .window = {.caption = "プロフィール", .autoRedraw = true},
        .controls =
            {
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
                 .font = {"ＭＳ Ｐ明朝", 14.25, true},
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
                 .font = {.face = "ＭＳ Ｐゴシック", .points = 12, .underline = true},
                 .backColor = sysHighlightText,
                 .tabIndex = 3,
                 .autoSize = true},
            },
    };
    int tab = 4;
    for (const ProfileRow &row : rows) {
        d.controls.push_back({.kind = ControlKind::Label,
                              .name = row.scoreLabel,
                              .left = 660,
                              .top = row.scoreTop,
                              .width = 435,
                              .height = 315,
                              .font = {"ＭＳ Ｐゴシック", 15.75, true},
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
                              .font = {"ＭＳ Ｐ明朝", 12, true},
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
        .name = QStringLiteral("frmSaiten"),
        .design = profileDesign,
        .load = fillScores,
        .activate = drawProfileLine,
        .clicks =
            {
                {QStringLiteral("cmdPrint"),
                 [](Screen &s) { printSequence(s, "cmdPrint", "cmdHoukoku"); }},
                {QStringLiteral("cmdHoukoku"), reportSequence},
            },
    };
}

} // namespace velmo::screens
