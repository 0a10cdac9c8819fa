#pragma once

// The drive reports show prose drawn into picture boxes rather than label
// captions. Each box gets one block: display lines already broken for the box,
// drawn once when the screen loads, with persistent drawing on so that the text
// survives being covered and reaches the printed page.

#include <QString>

#include <span>
#include <string_view>

namespace velmo::ui
{
class PictureBox;
class Screen;
} // namespace velmo::ui

namespace velmo::screens
{

struct DrivePanel {
    const char *screen;
    const char *box;   // picture box on that screen
    const char *block; // content resource, one display line per file line
};

std::span<const DrivePanel> drivePanels();
bool hasDrivePanels(std::string_view screen);

// The block's display lines joined with CR LF, the way the box draws them.
QString blockText(const char *resource);

// Draws `text` into a newly created box at its top-left corner in "ＭＳ 明朝"
// 12 pt. Nothing wraps: the box cuts what passes its right edge.
void drawBlock(ui::PictureBox &box, const QString &text);

// Load handler of frmIyokuLow and frmIyokuHigh.
void drawDrivePanels(ui::Screen &screen);

} // namespace velmo::screens
