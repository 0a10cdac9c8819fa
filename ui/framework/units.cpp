// Twips to pixels, the system colours, and the design faces on the IPA faces.

#include "units.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace velmo::ui
{
namespace
{

struct FaceMapping {
    const char *design;
    const char *english; // the name a Windows in another language lists it by
    const char *ipa;     // the IPA face that stands in for it
    const char *file;    // that face's file, shipped beside the Windows program
};

constexpr FaceMapping faces[] = {
    {"ＭＳ Ｐ明朝", "MS PMincho", "IPAPMincho", "ipamp.ttf"},
    {"ＭＳ 明朝", "MS Mincho", "IPAMincho", "ipam.ttf"},
    {"ＭＳ Ｐゴシック", "MS PGothic", "IPAPGothic", "ipagp.ttf"},
    {"ＭＳ ゴシック", "MS Gothic", "IPAGothic", "ipag.ttf"},
};
constexpr int faceCount = int(std::size(faces));

// The family each design face is drawn in: the IPA faces, except on a Windows
// that has the faces the designs name (installFonts decides).
QString drawnIn[faceCount];

QString familyOf(int face)
{
    return drawnIn[face].isEmpty() ? QString::fromLatin1(faces[face].ipa) : drawnIn[face];
}

#ifdef Q_OS_WIN
// The faces the designs name where Windows has them (a Japanese Windows, or one
// with the Japanese supplemental fonts); otherwise the IPA faces shipped in
// the program's fonts folder, registered for the program alone.
void chooseWindowsFaces()
{
    const QStringList system = QFontDatabase::families();
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/fonts/");
    for (int i = 0; i < faceCount; ++i) {
        for (const char *name : {faces[i].design, faces[i].english})
            if (system.contains(QString::fromUtf8(name))) {
                drawnIn[i] = QString::fromUtf8(name);
                break;
            }
        if (!drawnIn[i].isEmpty())
            continue;
        const int id =
            QFontDatabase::addApplicationFont(folder + QString::fromLatin1(faces[i].file));
        const QStringList added = QFontDatabase::applicationFontFamilies(id);
        if (!added.isEmpty())
            drawnIn[i] = added.constFirst();
    }
}
#endif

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
    // Every other value with the top bit set becomes the window background. That includes noColor,
    // so a caller that wants the widget's default must test for it first.
    if (value & 0x80000000u)
        return palette.color(QPalette::Active, QPalette::Window);
    // Red is the lowest byte: 0x0000FF is pure red and 0xFF0000 pure blue.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

QString familyFor(const char *designFace)
{
    if (!designFace)
        designFace = defaultFace;
    for (int i = 0; i < faceCount; ++i)
        if (std::strcmp(faces[i].design, designFace) == 0)
            return familyOf(i);
    return QString::fromUtf8(designFace);
}

void installFonts()
{
#ifdef Q_OS_WIN
    chooseWindowsFaces();
#endif
    // Without the Japanese faces Qt falls back to whatever it has; the screens
    // still work, but their text may not fit, so say so.
    const QStringList installed = QFontDatabase::families();
    QStringList missing;
    for (int i : {0, 1, 2})
        if (!installed.contains(familyOf(i)))
            missing << familyOf(i);
    if (!missing.isEmpty())
        std::fprintf(
            stderr, "velmo: 日本語フォントが見つかりません（%s）。代わりのフォントで表示します。\n",
            missing.join(QStringLiteral(", ")).toUtf8().constData());
    for (int i = 0; i < faceCount; ++i)
        if (familyOf(i) != QString::fromUtf8(faces[i].design))
            QFont::insertSubstitution(QString::fromUtf8(faces[i].design), familyOf(i));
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
    // Qt reports -1 here for a font sized in points; the points are then converted, 12 pt at 96
    // dpi giving 16 pixels.
    if (font.pixelSize() > 0)
        return font.pixelSize();
    return font.pointSizeF() * logicalDpi() / 72.0;
}

} // namespace velmo::ui
