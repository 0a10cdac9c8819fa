// picturetool: renders one hand-drawn SVG picture to the baseline JPEG the
// program ships, or lays several JPEGs out on a contact sheet for review.
//
//   picturetool [--dpi N] [--quality Q] IN.svg OUT.jpg
//   picturetool --contact-sheet OUT.png FILE[=LABEL]...
//   picturetool --icon SIZE IN.svg OUT.png     (the program's icon, square, transparent)

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <QStringList>
#include <QSvgRenderer>
#include <QTextStream>

#include <cmath>
#include <cstdlib>
#include <optional>

namespace
{

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

// Returns the exit code, so a caller can report and leave in one statement; usage() returns 2
// instead.
int fail(const QString &message)
{
    err() << "picturetool: " << message << Qt::endl;
    return 1;
}

int dotsPerMeter(int dotsPerInch)
{
    // An inch is 0.0254 m: 96 dots per inch give 3779.53, rounded to 3780.
    return qRound(dotsPerInch / 0.0254);
}

// Offset of the JFIF APP0 segment's marker, if the file starts with one.
std::optional<qsizetype> jfifSegment(const QByteArray &jpeg)
{
    // 20 bytes are the start marker (2) and a JFIF segment without thumbnail (18), so the density
    // fields patched later are sure to be there. The casts matter where char is signed: 0xFF would
    // compare as -1.
    if (jpeg.size() < 20 || quint8(jpeg[0]) != 0xFF || quint8(jpeg[1]) != 0xD8)
        return std::nullopt;
    if (quint8(jpeg[2]) != 0xFF || quint8(jpeg[3]) != 0xE0)
        return std::nullopt;
    // The explicit length keeps the closing zero byte in the comparison.
    if (jpeg.mid(6, 5) != QByteArray("JFIF\0", 5))
        return std::nullopt;
    return 2;
}

// Qt's writer derives the JFIF density from the image's dots per metre; make
// sure the header says exactly the dots per inch asked for (rounding through
// metres could be off by one) and that the unit is inches.
bool settleDensity(QByteArray &jpeg, int dotsPerInch)
{
    const auto app0 = jfifSegment(jpeg);
    // The bytes are left untouched when there is no header to correct.
    if (!app0)
        return false;
    // That is byte 13, with the horizontal density at 14 and 15 and the vertical at 16 and 17.
    const qsizetype units = *app0 + 11; // marker(2) length(2) "JFIF\0"(5) version(2)
    // High byte first, as JPEG stores numbers: 300 becomes 0x01 0x2C. The value must fit 16 bits,
    // which main() sees to.
    auto put16 = [&jpeg](qsizetype at, int value) {
        jpeg[at] = char((value >> 8) & 0xFF);
        jpeg[at + 1] = char(value & 0xFF);
    };
    // Unit 1 means dots per inch.
    jpeg[units] = char(1);
    put16(units + 1, dotsPerInch);
    put16(units + 3, dotsPerInch);
    return true;
}

// Draws, encodes in memory and corrects the header before the output file is touched, so a failure
// on the way leaves an existing picture as it was.
int render(const QString &svgPath, const QString &jpegPath, int dotsPerInch, int quality)
{
    QSvgRenderer renderer(svgPath);
    if (!renderer.isValid())
        return fail(QStringLiteral("cannot read %1").arg(svgPath));

    // One SVG unit is one pixel: the pictures are drawn for their exact size.
    const QSize size = renderer.defaultSize();
    const QRectF viewBox = renderer.viewBoxF();
    // A 200x100 picture with a viewBox of 0 0 400 200 is refused, since drawing it would halve
    // every unit.
    if (size.isEmpty() || viewBox != QRectF(QPointF(0, 0), QSizeF(size)))
        return fail(
            QStringLiteral("%1: width/height must match a viewBox at 0,0 (%2x%3 vs %4,%5 %6x%7)")
                .arg(svgPath)
                .arg(size.width())
                .arg(size.height())
                .arg(viewBox.x())
                .arg(viewBox.y())
                .arg(viewBox.width())
                .arg(viewBox.height()));

    QImage canvas(size, QImage::Format_RGB32);
    // JPEG has no transparency, so whatever the SVG leaves bare becomes white.
    canvas.fill(Qt::white);
    {
        // The block ends the painter before the canvas is read.
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    }

    QImage image = canvas.convertToFormat(QImage::Format_RGB888);
    // The writer takes its density from here; settleDensity() then sets the exact figure.
    image.setDotsPerMeterX(dotsPerMeter(dotsPerInch));
    image.setDotsPerMeterY(dotsPerMeter(dotsPerInch));

    QByteArray jpeg;
    {
        // Writer and buffer are gone at the end of this block, before settleDensity() changes the
        // bytes they wrote to.
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(quality);
        writer.setOptimizedWrite(false);
        // A progressive file would not be baseline.
        writer.setProgressiveScanWrite(false);
        if (!writer.write(image))
            return fail(QStringLiteral("%1: %2").arg(jpegPath, writer.errorString()));
    }
    if (!settleDensity(jpeg, dotsPerInch))
        return fail(QStringLiteral("%1: the JPEG writer produced no JFIF header").arg(jpegPath));

    QSaveFile out(jpegPath);
    // QSaveFile replaces the target only in commit(), so a failed or short write keeps the old
    // file.
    if (!out.open(QIODevice::WriteOnly) || out.write(jpeg) != jpeg.size() || !out.commit())
        return fail(QStringLiteral("cannot write %1").arg(jpegPath));
    return 0;
}

// Unlike render(), scales the SVG to the size asked for and keeps its transparency.
int renderIcon(int size, const QString &svgPath, const QString &pngPath)
{
    QSvgRenderer renderer(svgPath);
    if (!renderer.isValid())
        return fail(QStringLiteral("cannot read %1").arg(svgPath));
    QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be cleared before drawing.
    icon.fill(Qt::transparent);
    {
        QPainter painter(&icon);
        painter.setRenderHint(QPainter::Antialiasing);
        // The target is the full square, so a drawing that is not square is stretched to fit.
        renderer.render(&painter, QRectF(0, 0, size, size));
    }
    QSaveFile out(pngPath);
    if (!out.open(QIODevice::WriteOnly) || !icon.save(&out, "png") || !out.commit())
        return fail(QStringLiteral("cannot write %1").arg(pngPath));
    return 0;
}

struct SheetEntry {
    QImage image;
    QString label;
};

int contactSheet(const QString &pngPath, const QStringList &items)
{
    constexpr int scale = 2;
    constexpr int gap = 24;
    constexpr int maxRowWidth = 1900;

    QFont font(QStringLiteral("IPAPGothic"));
    font.setPixelSize(15);
    const QFontMetrics metrics(font);
    // Leaves room for the 4 pixels that drawText() below puts between picture and label.
    const int labelHeight = metrics.height() + 6;

    QList<SheetEntry> entries;
    for (const QString &item : items) {
        // Only the first = splits: a.jpg=x=y is the file a.jpg with the label x=y. A path
        // containing = therefore cannot be given.
        const qsizetype eq = item.indexOf(u'=');
        const QString path = eq < 0 ? item : item.left(eq);
        QImageReader reader(path);
        const QImage image = reader.read();
        // One unreadable file ends the run before any sheet is written.
        if (image.isNull())
            return fail(QStringLiteral("cannot read %1: %2").arg(path, reader.errorString()));
        // Without a label the file name serves, less its last suffix: dir/a.b.jpg gives a.b.
        const QString label = eq < 0 ? QFileInfo(path).completeBaseName() : item.mid(eq + 1);
        entries.append(
            {image,
             QStringLiteral("%1  (%2×%3)").arg(label).arg(image.width()).arg(image.height())});
    }
    if (entries.isEmpty())
        return fail(QStringLiteral("no pictures for the contact sheet"));

    // Flow layout: cells left to right, wrapping at maxRowWidth.
    struct Cell {
        QPoint at;
        QSize size;
    };
    // Runs parallel to entries: the drawing loop pairs them by index.
    QList<Cell> cells;
    int x = gap, y = gap, rowHeight = 0, sheetWidth = 0;
    for (const SheetEntry &entry : entries) {
        const QSize picture = entry.image.size() * scale;
        // As wide as the picture or its label, whichever is wider, so that neighbouring labels do
        // not overlap.
        const QSize cell(qMax(picture.width(), metrics.horizontalAdvance(entry.label)),
                         picture.height() + labelHeight);
        // With cells 800 wide, the first starts at 24 and the second at 848; the third would start
        // at 1672 and end at 2472, so it wraps. The x > gap test keeps a cell wider than the limit
        // from wrapping away from an empty row.
        if (x > gap && x + cell.width() > maxRowWidth) {
            x = gap;
            y += rowHeight + gap;
            rowHeight = 0;
        }
        cells.append({QPoint(x, y), cell});
        x += cell.width() + gap;
        rowHeight = qMax(rowHeight, cell.height());
        // x already includes the gap after the cell, which becomes the right margin.
        sheetWidth = qMax(sheetWidth, x);
    }

    // The last row never went through the wrap above, so its height is added here.
    QImage sheet(sheetWidth, y + rowHeight + gap, QImage::Format_RGB32);
    sheet.fill(QColor(0xE4, 0xE4, 0xE4));
    QPainter painter(&sheet);
    painter.setFont(font);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const SheetEntry &entry = entries[i];
        const QPoint at = cells[i].at;
        const QRect target(at, entry.image.size() * scale);
        // Nearest-neighbour scaling, so the sheet shows the shipped pixels.
        painter.drawImage(target, entry.image.scaled(target.size(), Qt::IgnoreAspectRatio,
                                                     Qt::FastTransformation));
        painter.setPen(QColor(0x90, 0x90, 0x90));
        // The outline falls one pixel outside the picture on each side and covers none of it.
        painter.drawRect(target.adjusted(-1, -1, 0, 0));
        painter.setPen(Qt::black);
        // drawText() takes the baseline, hence the ascent on top of the 4 pixels.
        painter.drawText(QPoint(at.x(), target.bottom() + 4 + metrics.ascent()), entry.label);
    }
    // The painter must let go of the sheet before it is saved.
    painter.end();

    if (!sheet.save(pngPath, "png"))
        return fail(QStringLiteral("cannot write %1").arg(pngPath));
    return 0;
}

int usage()
{
    err() << "usage: picturetool [--dpi N] [--quality Q] IN.svg OUT.jpg\n"
             "       picturetool --contact-sheet OUT.png FILE[=LABEL]...\n"
             "       picturetool --icon SIZE IN.svg OUT.png"
          << Qt::endl;
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    // A build step has no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform plugin is chosen in this constructor, so the variable has to be set by now.
    QGuiApplication app(argc, argv);

    QStringList args = QGuiApplication::arguments().mid(1);
    // With no files after OUT.png the list is empty, and contactSheet() reports that.
    if (args.size() >= 2 && args.first() == QLatin1String("--contact-sheet"))
        return contactSheet(args[1], args.mid(2));
    if (args.size() == 4 && args.first() == QLatin1String("--icon")) {
        // Text that is not a number gives 0 and ends in usage().
        const int size = args[1].toInt();
        return size > 0 && size <= 1024 ? renderIcon(size, args[2], args[3]) : usage();
    }

    int dotsPerInch = 96;
    int quality = 92;
    // Each pass takes two arguments, and more than two must be left, so the second takeFirst()
    // cannot run dry. --dpi 300 a.svg b.jpg leaves the two paths.
    while (args.size() > 2 && args.first().startsWith(QLatin1String("--"))) {
        const QString option = args.takeFirst();
        bool ok = false;
        const int value = args.takeFirst().toInt(&ok);
        if (!ok || value <= 0)
            return usage();
        // 65535 is the most the 16-bit density field holds. A value out of range falls through to
        // usage(), like an unknown option.
        if (option == QLatin1String("--dpi") && value <= 65535)
            dotsPerInch = value;
        else if (option == QLatin1String("--quality") && value <= 100)
            quality = value;
        else
            return usage();
    }
    if (args.size() != 2)
        return usage();
    return render(args[0], args[1], dotsPerInch, quality);
}
