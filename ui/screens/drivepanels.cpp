// The drive reports' drawn blocks.

#include "drivepanels.h"

#include "content.h"
#include "controls.h"
#include "designkit.h"
#include "screen.h"

#include <stdexcept>

namespace velmo::screens
{
namespace
{

// Fills picture boxes with prose, one table row per box. On load, drawDrivePanels picks the rows
// with the screen's name, finds each box, and passes its text from blockText to drawBlock. A
// screen without a row is left untouched.
constexpr DrivePanel panels[] = {
    {"frmIyokuLow", "Picture1", ":/text/reports/frmIyokuLow/block_A.txt"},
    {"frmIyokuHigh", "Picture1", ":/text/reports/frmIyokuHigh/block_B.txt"},
    {"frmIyokuHigh", "Picture2", ":/text/reports/frmIyokuHigh/block_C.txt"},
};

} // namespace

std::span<const DrivePanel> drivePanels()
{
    return panels;
}

bool hasDrivePanels(std::string_view screen)
{
    for (const DrivePanel &p : panels)
        if (screen == p.screen)
            return true;
    return false;
}

QString blockText(const char *resource)
{
    return content::lines(QString::fromUtf8(resource)).join(QStringLiteral("\r\n"));
}

void drawBlock(ui::PictureBox &box, const QString &text)
{
    // Must be on before the text is drawn, because it is what makes the drawing persist.
    box.setAutoRedraw(true);
    // The face first, then the size, as a font is set up on a picture box.
    box.setFontName(QString::fromUtf8(fonts::prose.face));
    box.setFontSize(fonts::prose.points);
    box.drawText(text);
    box.setAutoRedraw(false);
}

void drawDrivePanels(ui::Screen &screen)
{
    const QByteArray name = screen.name().toUtf8();
    for (const DrivePanel &p : panels) {
        // Compares the characters, not the pointers. The loop runs on after a match, since a
        // screen can own several rows: frmIyokuHigh has two.
        if (name != p.screen)
            continue;
        ui::PictureBox *box = screen.pictureBox(QString::fromUtf8(p.box));
        // The table and the screen's design have to agree on box names; a mismatch fails the load
        // rather than dropping the prose.
        if (!box)
            throw std::logic_error(std::string("no picture box ") + p.box + " on " + p.screen);
        drawBlock(*box, blockText(p.block));
    }
}

} // namespace velmo::screens
