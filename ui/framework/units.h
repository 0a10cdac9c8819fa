#pragma once

// Design units: positions in twips, colours as desktop references or &HBBGGRR&,
// fonts by the face names of the designs, mapped onto the installed IPA faces.

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QRect>

#include <cstdint>

namespace velmo::ui
{

inline constexpr std::uint32_t sysHighlightText = 0x8000000E; // window and label background
inline constexpr std::uint32_t sysWindowText = 0x80000008;    // text of the long labels
inline constexpr std::uint32_t noColor = 0xFFFFFFFF;          // keep the widget's default

struct FontDesign {
    const char *face = nullptr; // nullptr: the desktop default font
    double points = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

// Twips per inch; the designs count 15 twips per pixel at 96 dpi.
inline constexpr int twipsPerInch = 1440;

qreal logicalDpi();
// At `scale` 1 a design is drawn at its own size; a window that does not fit
// the desktop is drawn smaller, twips, type and pictures alike.
qreal twipsToPxF(int twips, qreal scale = 1);
int twipsToPx(int twips, qreal scale = 1);
QRect twipsRect(int left, int top, int width, int height, qreal scale = 1);

QColor resolveColor(std::uint32_t value, const QPalette &palette);

// Registers the face substitutions and the desktop default font. Call once,
// before any widget resolves a font.
void installFonts();

// Installed family that stands in for a design face.
QString familyFor(const char *designFace);
QFont designFont(const FontDesign &wanted, qreal scale = 1);

// Pixel size of one em of a font: the line pitch of our text layout.
qreal emPixels(const QFont &font);

} // namespace velmo::ui
