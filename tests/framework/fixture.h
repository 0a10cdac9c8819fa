/*
 * Builds two screen designs, a menu and a page, and registers them with a ScreenRegistry together
 * with handlers that record what ran in a Log. A test makes a registry, passes it to define with a
 * Log it owns, shows a screen by name and clicks its buttons. Control then moves through the
 * registry: cmdNext shows frmPage and cmdBack shows frmMenu again. The handlers hold the Log by
 * reference, so it has to outlive the registry.
 */
#pragma once

// Small screens described only by design tables, one behaviour each.

#include "printing.h"
#include "printsequence.h"
#include "registry.h"
#include "screen.h"

#include <QMap>
#include <QStringList>

namespace fixture
{

using namespace velmo::ui;

// Nothing here resets these fields. A test class that keeps one Log for several registries, as
// tst_fit does, sees totals over all of them.
struct Log {
    // Keyed by screen name. The first ++ on a missing name inserts 0 and makes it 1.
    QMap<QString, int> loads;
    QMap<QString, int> activations;
    // Button names in click order. cmdCount and cmdSelf add themselves; the other buttons leave no
    // entry.
    QStringList clicks;
    QString readAfterUnload;
};

// Measures are in twips, 15 to a pixel at 96 dpi, so the 9765 x 8595 window is 651 x 573 pixels.
// tst_fit repeats that size as menuSize, and the two must change together. The tabIndex values do
// not follow table order: cmdCount has 0, cmdNext 1 and cmdEnd 2.
inline ScreenDesign menuDesign()
{
    ScreenDesign d;
    d.window = {"メニュー", 9765, 8595, true, false, sysHighlightText};
    d.controls = {
        {.kind = ControlKind::Label,
         .name = "lblHyoudai",
         .caption = "見出し",
         .left = 2520,
         .top = 180,
         .width = 4365,
         .height = 360,
         .font = {"ＭＳ Ｐ明朝", 18, true, true},
         .backColor = sysHighlightText,
         .autoSize = true},
        {.kind = ControlKind::CommandButton,
         .name = "cmdNext",
         .caption = "次へ",
         .left = 2160,
         .top = 7500,
         .width = 1515,
         .height = 315,
         .tabIndex = 1},
        {.kind = ControlKind::CommandButton,
         .name = "cmdCount",
         .caption = "数える",
         .left = 540,
         .top = 7500,
         .width = 1515,
         .height = 315,
         .tabIndex = 0},
        {.kind = ControlKind::CommandButton,
         .name = "cmdEnd",
         .caption = "終了",
         .left = 8760,
         .top = 7500,
         .width = 435,
         .height = 795,
         .tabIndex = 2},
    };
    return d;
}

inline ScreenDesign pageDesign()
{
    ScreenDesign d;
    d.window = {"ページ", 9765, 8595, false, true, sysHighlightText};
    d.controls = {
        {.kind = ControlKind::Label,
         .name = "Label1",
         .caption = "ページの見出し",
         .left = 2460,
         .top = 240,
         .width = 4305,
         .height = 240,
         .font = {"ＭＳ Ｐゴシック", 12},
         .backColor = sysHighlightText,
         .autoSize = true},
        {.kind = ControlKind::CommandButton,
         .name = "cmdPrint",
         .caption = "印刷",
         .left = 420,
         .top = 7920,
         .width = 1155,
         .height = 495,
         .tabIndex = 10},
        {.kind = ControlKind::CommandButton,
         .name = "cmdBack",
         .caption = "戻る",
         .left = 1680,
         .top = 7920,
         .width = 1155,
         .height = 495,
         .tabIndex = 11},
        {.kind = ControlKind::CommandButton,
         .name = "cmdSelf",
         .caption = "閉じる",
         .left = 3000,
         .top = 7920,
         .width = 1155,
         .height = 495,
         .tabIndex = 12},
        {.kind = ControlKind::Image,
         .name = "Image1",
         .left = 6000,
         .top = 6000,
         .width = 600,
         .height = 450,
         .picture = ":/fixture/fixture.jpg"},
        {.kind = ControlKind::Line, .name = "Line1", .index = 0, .ends = {3360, 720, 9360, 720}},
        {.kind = ControlKind::PictureBox,
         .name = "Picture1",
         .left = 3360,
         .top = 3000,
         .width = 3000,
         .height = 600,
         .backColor = sysHighlightText},
    };
    // One question frame with five push-style options.
    d.controls.push_back({.kind = ControlKind::Frame,
                          .name = "flmToi01",
                          .caption = "問　1",
                          .left = 120,
                          .top = 840,
                          .width = 9495,
                          .height = 975,
                          .font = {"ＭＳ Ｐゴシック", 9.75},
                          .backColor = sysHighlightText});
    // Left and top count from the corner of the frame named in container: 300 + 555 = 855 fits its
    // height of 975, while the frame itself starts at 840 in the window.
    d.controls.push_back({.kind = ControlKind::Label,
                          .name = "lblIyoku1",
                          .caption = "試合の前の晩は、いつもより早く寝るようにしている。",
                          .left = 240,
                          .top = 300,
                          .width = 4755,
                          .height = 555,
                          .font = {"ＭＳ Ｐゴシック", 12},
                          .backColor = sysHighlightText,
                          .container = "flmToi01"});
    // Indexes start at 1, so option 3 sits at 5640 + 750 * 2 = 7140. The last one ends at 8640 +
    // 255 = 8895, inside the frame's width of 9495.
    for (int i = 1; i <= 5; ++i)
        d.controls.push_back({.kind = ControlKind::OptionButton,
                              .name = "optToi01",
                              .index = i,
                              .left = 5640 + 750 * (i - 1),
                              .top = 420,
                              .width = 255,
                              .height = 255,
                              .backColor = sysHighlightText,
                              .container = "flmToi01",
                              .tabIndex = i});
    return d;
}

inline void define(ScreenRegistry &registry, Log &log)
{
    registry.setWording({.programName = QStringLiteral("ヴェルモ"),
                         .picture = QStringLiteral("図"),
                         .emptyDrawing = QStringLiteral("描画欄"),
                         .line = QStringLiteral("線")});
    registry.define({
        .name = "frmMenu",
        .design = menuDesign,
        .load = [&log](ScreenRegistry &, Screen &s) { ++log.loads[s.name()]; },
        .activate = [&log](ScreenRegistry &, Screen &s) { ++log.activations[s.name()]; },
        .clicks =
            {
                {"cmdNext", [](ScreenRegistry &r, Screen &) { r.show("frmPage"); }},
                {"cmdCount", [&log](ScreenRegistry &, Screen &) { log.clicks << "cmdCount"; }},
                {"cmdEnd",
                 [](ScreenRegistry &r, Screen &) {
                     // The menu unloads itself while its own click handler is running. The steps
                     // after it use the registry alone, not the screen.
                     r.unload("frmMenu");
                     r.unload("frmPage");
                     // No handler here shows frmNever, so unless a test does, this names a screen
                     // that is defined but not loaded.
                     r.unload("frmNever");
                     r.endApplication();
                 }},
            },
    });
    registry.define({
        .name = "frmPage",
        .design = pageDesign,
        .load =
            [&log](ScreenRegistry &, Screen &s) {
                ++log.loads[s.name()];
                PictureBox *box = s.pictureBox("Picture1");
                // The text is drawn during Load, yet tst_fit looks for its ink in a later grab of
                // the window, so it has to outlast this handler.
                box->setAutoRedraw(true);
                box->setFontName("ＭＳ 明朝");
                box->setFontSize(12);
                // Two lines of 12 points take about 16 pixels each at 96 dpi, within the box's 600
                // twips, or 40 pixels.
                box->drawText("描いた一行目\r\n描いた二行目");
                box->setAutoRedraw(false);
            },
        .activate =
            [&log](ScreenRegistry &, Screen &s) {
                ++log.activations[s.name()];
                // Drawn on activation, so a test has to wait for it after show. It runs from pixel
                // 224,112 to 624,176 at full size; tst_fit expects exactly one canvas line and
                // looks for red at its scaled middle.
                s.drawCanvasLine(3360, 1680, 9360, 2640, QColor(255, 0, 8));
            },
        .clicks =
            {
                {"cmdPrint",
                 [](ScreenRegistry &r, Screen &s) { printSequence(r, s, "cmdPrint", "cmdBack"); }},
                {"cmdBack", [](ScreenRegistry &r, Screen &) { r.show("frmMenu"); }},
                {"cmdSelf",
                 [&log](ScreenRegistry &r, Screen &s) {
                     r.unload(s.name());
                     // Still safe: the instance lives until the handler returns.
                     log.readAfterUnload = s.label("Label1")->caption();
                     s.drawCanvasLine(0, 0, 150, 150, Qt::black);
                     // Logged last, so the entry shows that the handler ran to its end after the
                     // unload.
                     log.clicks << "cmdSelf";
                 }},
            },
    });
    // Has no handlers, so the Log stays silent about this screen even if it is loaded.
    registry.define({.name = "frmNever", .design = menuDesign});
}

} // namespace fixture
