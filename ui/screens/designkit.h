#pragma once

// What the screen designs share: the named fonts, and pictures placed at their
// own size from the picture table.

#include "design.h"

namespace velmo::screens
{

namespace fonts
{
using ui::FontDesign;
inline constexpr FontDesign title{"ＭＳ Ｐ明朝", 18, true,
                                  true};                      // the menu's, reports', explanations'
inline constexpr FontDesign line{"ＭＳ Ｐ明朝", 12};          // introduction and explanation lines
inline constexpr FontDesign caption{"ＭＳ Ｐ明朝", 12, true}; // a caption beside other text
inline constexpr FontDesign item{"ＭＳ Ｐゴシック", 12};      // question pages' text
inline constexpr FontDesign itemNumber{"ＭＳ Ｐゴシック", 9.75}; // a question's frame title
inline constexpr FontDesign profileHead{"ＭＳ Ｐ明朝", 14.25, true};
inline constexpr FontDesign scoreHead{.face = "ＭＳ Ｐゴシック", .points = 12, .underline = true};
inline constexpr FontDesign score{"ＭＳ Ｐゴシック", 15.75, true};
inline constexpr FontDesign band{"ＭＳ Ｐゴシック", 14.25};    // a report's band and type
inline constexpr FontDesign heading{"ＭＳ 明朝", 14.25, true}; // a report's section heading
inline constexpr FontDesign prose{"ＭＳ 明朝", 12};            // a report's section text

// The same face at another size.
constexpr FontDesign sized(FontDesign font, double points)
{
    font.points = points;
    return font;
}
} // namespace fonts

// The image control that shows a screen's picture unscaled, its size taken
// from the picture table. Throws std::logic_error where the table has none.
ui::ControlDesign pictureControl(const char *screen, const char *control, int left, int top);

} // namespace velmo::screens
