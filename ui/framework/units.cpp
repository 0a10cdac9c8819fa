// Twips to pixels, the system colours, and the design faces on the IPA faces.

#include "units.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace velmo::ui
{
namespace
{

struct FaceMapping {
    const char *design;
    const char *installed;
};

constexpr FaceMapping faces[] = {
    {"ＭＳ Ｐ明朝", "IPAPMincho"},
    {"ＭＳ 明朝", "IPAMincho"},
    {"ＭＳ Ｐゴシック", "IPAPGothic"},
    {"ＭＳ ゴシック", "IPAGothic"},
};

constexpr const char *defaultFace = "ＭＳ Ｐゴシック";
constexpr double defaultPoints = 9;

} // namespace

qreal logicalDpi()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        return screen->logicalDotsPerInchY();
    return 96.0;
}

qreal twipsToPxF(int twips, qreal scale)
{
    return twips * logicalDpi() * scale / twipsPerInch;
}

int twipsToPx(int twips, qreal scale)
{
    return int(std::lround(twipsToPxF(twips, scale)));
}

QRect twipsRect(int left, int top, int width, int height, qreal scale)
{
    const int x = twipsToPx(left, scale);
    const int y = twipsToPx(top, scale);
    // Edges are rounded, not sizes, so neighbouring controls keep touching.
    return QRect(x, y, twipsToPx(left + width, scale) - x, twipsToPx(top + height, scale) - y);
}

QColor resolveColor(std::uint32_t value, const QPalette &palette)
{
    if (value == sysHighlightText)
        return palette.color(QPalette::Active, QPalette::HighlightedText);
    if (value == sysWindowText)
        return palette.color(QPalette::Active, QPalette::WindowText);
    if (value & 0x80000000u)
        return palette.color(QPalette::Active, QPalette::Window);
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

QString familyFor(const char *designFace)
{
    if (!designFace)
        designFace = defaultFace;
    for (const FaceMapping &m : faces)
        if (std::strcmp(m.design, designFace) == 0)
            return QString::fromLatin1(m.installed);
    return QString::fromUtf8(designFace);
}

void installFonts()
{
    // Without the Japanese faces Qt falls back to whatever it has; the screens
    // still work, but their text may not fit, so say so.
    const QStringList installed = QFontDatabase::families();
    QStringList missing;
    for (const char *family : {"IPAPMincho", "IPAMincho", "IPAPGothic"})
        if (!installed.contains(QString::fromLatin1(family)))
            missing << QString::fromLatin1(family);
    if (!missing.isEmpty())
        std::fprintf(
            stderr, "velmo: 日本語フォントが見つかりません（%s）。代わりのフォントで表示します。\n",
            missing.join(QStringLiteral(", ")).toUtf8().constData());
    for (const FaceMapping &m : faces)
        QFont::insertSubstitution(QString::fromUtf8(m.design), QString::fromLatin1(m.installed));
    QFont base(familyFor(defaultFace));
    base.setPointSizeF(defaultPoints);
    base.setStyleStrategy(QFont::PreferDefault);
    QApplication::setFont(base);
}

QFont designFont(const FontDesign &wanted, qreal scale)
{
    QFont font = QApplication::font();
    if (wanted.face) {
        font.setFamily(familyFor(wanted.face));
        font.setPointSizeF(wanted.points * scale);
    } else if (scale != 1) {
        font.setPointSizeF(font.pointSizeF() * scale);
    }
    font.setBold(wanted.bold);
    font.setItalic(wanted.italic);
    font.setUnderline(wanted.underline);
    return font;
}

qreal emPixels(const QFont &font)
{
    if (font.pixelSize() > 0)
        return font.pixelSize();
    return font.pointSizeF() * logicalDpi() / 72.0;
}

} // namespace velmo::ui
