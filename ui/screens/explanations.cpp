// The seven explanation screens from one design and a table.

#include "explanations.h"

#include "captions.h"
#include "pictures.h"
#include "printing.h"
#include "registry.h"
#include "screen.h"

#include <QString>

#include <stdexcept>

namespace velmo::screens
{
namespace
{

using ui::ControlDesign;
using ui::ControlKind;

const QString menu = QStringLiteral("frmBunseki");

// One explanation screen: where its lines, title, picture and buttons stand.
struct ExplanationScreen {
    Scale scale; // names the screen, its caption and its title
    int lineCount;
    int textLeft;    // twips
    int shiftedLine; // the one line that stands elsewhere, or -1
    int shiftedLeft;
    int titleLeft;
    int titleWidth;
    int imageLeft;
    int imageTop;
    int imageWidth;
    int imageHeight;
    int printLeft; // "戻る" stands 1740 twips to the right, on the same top
    int printTop;
};

constexpr ExplanationScreen screens[] = {
    // scale, lines, text left, shifted line, title, picture, print button
    {Scale::Iyoku, 8, 540, -1, 0, 660, 750, 1680, 4440, 6525, 1725, 3300, 7680},
    {Scale::Kakusin, 14, 540, -1, 0, 660, 750, 1680, 5520, 6495, 1740, 3360, 7680},
    {Scale::Binkan, 7, 600, 2, 660, 720, 1035, 1740, 4200, 6450, 1620, 3240, 7620},
    {Scale::Kintyou, 5, 600, -1, 0, 720, 1860, 1500, 3840, 6600, 1650, 3240, 7620},
    {Scale::Sinrai, 8, 660, -1, 0, 780, 750, 1740, 4320, 6555, 1650, 3420, 7560},
    {Scale::Sekinin, 12, 540, 1, 600, 660, 1875, 1800, 5040, 6330, 1755, 3420, 7620},
    {Scale::Renma, 9, 540, -1, 0, 660, 1500, 1740, 4560, 6405, 1605, 3360, 7620},
};

constexpr int titleTop = 420;
constexpr int firstLineTop = 900; // 480 below the title's top
constexpr int linePitch = 300;
constexpr int lineWidth = 8775;
constexpr int lineHeight = 255;
constexpr int buttonWidth = 1455;
constexpr int buttonHeight = 555;
constexpr int goBackOffset = 1740;

// The catalogue's names are string literals, so their data ends in a NUL.
const char *screenName(const ExplanationScreen &s)
{
    return scaleInfo(s.scale).explanationScreen.data();
}

const ExplanationScreen &explanationScreen(std::string_view name)
{
    for (const ExplanationScreen &s : screens)
        if (name == scaleInfo(s.scale).explanationScreen)
            return s;
    throw std::logic_error("not an explanation screen: " + std::string(name));
}

const char *pictureFor(const char *screen)
{
    const QString resource = pictureResource(QString::fromUtf8(screen), u"Image1");
    if (resource.isEmpty())
        throw std::logic_error(std::string("no picture for ") + screen);
    return keptCaption(resource);
}

void printAndReturn(ui::Screen &self)
{
    ui::printSequence(self, QStringLiteral("cmdPrint"), QStringLiteral("cmdGoBak"));
    self.registry().show(menu);
}

} // namespace

QString explanationText(Scale scale)
{
    return QStringLiteral(":/text/explanations/%1.txt")
        .arg(QString::fromUtf8(scaleInfo(scale).explanationScreen.data(),
                               qsizetype(scaleInfo(scale).explanationScreen.size())));
}

ui::ScreenDesign explanationDesign(std::string_view name)
{
    const ExplanationScreen &s = explanationScreen(name);
    // Caption and title are the scale's name.
    const char *caption = scaleInfo(s.scale).name.data();
    ui::ScreenDesign design;
    design.window = {caption, 9765, 8595, false, false, ui::sysHighlightText};
    design.controls.push_back({.kind = ControlKind::Label,
                               .name = "lblHyoudai",
                               .caption = caption,
                               .left = s.titleLeft,
                               .top = titleTop,
                               .width = s.titleWidth,
                               .height = 360,
                               .font = {"ＭＳ Ｐ明朝", 18, true, true},
                               .backColor = ui::sysHighlightText,
                               .autoSize = true,
                               .readingStop = ui::ReadingStop::WholeScreen});
    const QString text = explanationText(s.scale);
    for (int n = 0; n < s.lineCount; ++n)
        design.controls.push_back(
            {.kind = ControlKind::Label,
             .name = "lblKossi",
             .index = n,
             .left = n == s.shiftedLine ? s.shiftedLeft : s.textLeft,
             .top = firstLineTop + linePitch * n,
             .width = lineWidth,
             .height = lineHeight,
             .font = {"ＭＳ Ｐ明朝", 12},
             .backColor = ui::sysHighlightText,
             .foreColor = ui::sysWindowText,
             .captionResource = keptCaption(QStringLiteral("%1#%2").arg(text).arg(n))});
    design.controls.push_back({.kind = ControlKind::Image,
                               .name = "Image1",
                               .left = s.imageLeft,
                               .top = s.imageTop,
                               .width = s.imageWidth,
                               .height = s.imageHeight,
                               .picture = pictureFor(screenName(s))});
    // The focus starts on "戻る".
    design.controls.push_back({.kind = ControlKind::CommandButton,
                               .name = "cmdPrint",
                               .caption = "印刷",
                               .left = s.printLeft,
                               .top = s.printTop,
                               .width = buttonWidth,
                               .height = buttonHeight,
                               .tabIndex = 1});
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
        const std::string_view name = scaleInfo(s.scale).explanationScreen;
        registry.define({
            .name = QString::fromUtf8(name.data(), qsizetype(name.size())),
            .design = [name] { return explanationDesign(name); },
            .clicks =
                {
                    {"cmdGoBak", [](ui::Screen &self) { self.registry().show(menu); }},
                    {"cmdPrint", printAndReturn},
                },
        });
    }
}

} // namespace velmo::screens
