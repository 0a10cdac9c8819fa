// The main menu: its design and its buttons.

#include "mainmenu.h"

#include "catalogue.h"
#include "designkit.h"
#include "registry.h"
#include "scales.h"
#include "screen.h"

namespace velmo::screens
{

using namespace velmo::ui;

namespace
{

// Serves as the source label's index as well, and its tab index is counted from it, so a change
// here moves both.
constexpr int introLines = 21; // lblKossi(0) .. lblKossi(20); lblKossi(21) is the source

// The menu, the pages and the explanations go in this order; whatever else is
// loaded closes with the application.
void exitApplication(ScreenRegistry &registry)
{
    registry.unload(menuScreen);
    for (int page = 1; page <= pageCount; ++page)
        registry.unload(questionPageName(page));
    for (Scale scale : allScales())
        registry.unload(fromCatalogue(scaleInfo(scale).explanationScreen));
    // Stays last, because the unloads above are what fix the closing order.
    registry.endApplication();
}

} // namespace

// Where the scales' buttons stand, in the catalogue's order: three over four.
// Their names and captions are the catalogue's.
struct Place {
    // Top-left corner in twips; the size, 1515 by 315, is the same for the seven buttons and is
    // set in mainMenuDesign.
    int left, top;
};
// Columns are 1620 twips apart. The upper row leaves the column at 540 free because the heading
// lblKoumoku stands there, reaching from 420 to 1995. An entry left out would still compile and
// put its button at 0,0.
constexpr Place scaleButtonPlaces[scaleCount] = {
    {2160, 7500}, {3780, 7500}, {5400, 7500}, {540, 7980}, {2160, 7980}, {3780, 7980}, {5400, 7980},
};

// The other buttons and the two headings; the introduction lines follow from its text.
constexpr ControlDesign menuControls[] = {
    {.kind = ControlKind::CommandButton,
     .name = "cmdVelmo",
     .caption = "テスト実行",
     .left = 7080,
     .top = 7500,
     .width = 1515,
     .height = 795,
     .font = fonts::item,
     .backColor = sysHighlightText,
     .tabIndex = 7},
    {.kind = ControlKind::CommandButton,
     .name = "Command1",
     .caption = "終了",
     .left = 8760,
     .top = 7500,
     .width = 435,
     .height = 795,
     .tabIndex = 8},
    {.kind = ControlKind::Label,
     .name = "lblHyoudai",
     .caption = "情動反応プロフィールテスト",
     .left = 2520,
     .top = 180,
     .width = 4365,
     .height = 360,
     .font = fonts::title,
     .backColor = sysHighlightText,
     .tabIndex = 9,
     .autoSize = true},
    {.kind = ControlKind::Label,
     .name = "lblKoumoku",
     .caption = "診断項目要約",
     .left = 420,
     .top = 7500,
     .width = 1575,
     .height = 315,
     .font = fonts::caption,
     .backColor = sysHighlightText,
     .tabIndex = 10},
};

// Tab indices run through the parts in the order they are added: 0 to 6 for the scales' buttons, 7
// to 10 for menuControls, 11 to 31 for the introduction and 32 for the source line.
ScreenDesign mainMenuDesign()
{
    ScreenDesign d{
        .window = {.caption = "ヴェルモ", .showInTaskbar = true},
    };
    // k counts places and tab indices from 0 while scales count from 1: k = 3 is the fourth scale,
    // the first button of the lower row at 540,7980.
    for (int k = 0; k < scaleCount; ++k) {
        // Has to be a reference into the catalogue, since the design keeps the c_str() pointers
        // after this loop ends.
        const ScaleInfo &info = scaleInfo(scaleAt(k + 1));
        d.controls.push_back({.kind = ControlKind::CommandButton,
                              .name = info.menuButton.c_str(),
                              .caption = info.name.c_str(),
                              .left = scaleButtonPlaces[k].left,
                              .top = scaleButtonPlaces[k].top,
                              .width = 1515,
                              .height = 315,
                              .backColor = sysHighlightText,
                              .tabIndex = k});
    }
    // The fixed tab indices 7 to 10 in this table rely on there being seven scales. With another
    // number of them, these and the 11 used below need renumbering to stay unique.
    d.controls.insert(d.controls.end(), std::begin(menuControls), std::end(menuControls));
    // The introduction, one display line per fixed-size label.
    for (int n = 0; n < introLines; ++n)
        d.controls.push_back({.kind = ControlKind::Label,
                              .name = "lblKossi",
                              .index = n,
                              .left = 480,
                              .top = 600 + 300 * n,
                              .width = n == introLines - 1 ? 9015 : 8775,
                              .height = 255,
                              .font = fonts::line,
                              .backColor = sysHighlightText,
                              .foreColor = sysWindowText,
                              .tabIndex = 11 + n,
                              .captionSource = {":/text/intro.txt", n}});
    // Carries on the lblKossi array with index 21. Its top has to clear the last introduction
    // line, which ends at 600 + 300 * 20 + 255 = 6855.
    d.controls.push_back({.kind = ControlKind::Label,
                          .name = "lblKossi",
                          .index = introLines,
                          .left = 1440,
                          .top = 6960,
                          .width = 6735,
                          .height = 240,
                          .font = fonts::line,
                          .backColor = sysHighlightText,
                          .foreColor = sysWindowText,
                          .tabIndex = 11 + introLines,
                          .autoSize = true,
                          .captionSource = {":/text/source.txt"}});
    return d;
}

// Nothing is drawn or loaded here: the definition takes mainMenuDesign as a function to be called
// later, and pairs each button's name with its handler. Those names must match the ones the design
// gives its buttons.
ScreenDefinition mainMenuDefinition(Handler startTest)
{
    ScreenDefinition definition{.name = menuScreen, .design = mainMenuDesign};
    // Each trait button opens its scale's explanation; the menu stays behind it.
    for (Scale scale : allScales()) {
        // Captured by value below, because the click comes long after this local is gone.
        const QString explanation = fromCatalogue(scaleInfo(scale).explanationScreen);
        definition.clicks.push_back(
            {fromCatalogue(scaleInfo(scale).menuButton),
             [explanation](ScreenRegistry &registry, Screen &) { registry.show(explanation); }});
    }
    // The handler is moved into the list, so startTest must not be used after this line.
    definition.clicks.push_back({QStringLiteral("cmdVelmo"), std::move(startTest)});
    definition.clicks.push_back(
        {QStringLiteral("Command1"),
         [](ScreenRegistry &registry, Screen &) { exitApplication(registry); }});
    return definition;
}

} // namespace velmo::screens
