// Reads every shipped picture back from the resources and checks what the
// screens rely on: exact pixel size, a baseline three-component JPEG, the
// density in the JFIF header, a white ground, and which uses share a picture.

#include "pictures.h"
#include "support.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSet>
#include <QTest>

#include <cstdlib>

namespace
{

struct JpegHeader {
    bool jfif = false;
    int densityUnit = -1; // 1: dots per inch
    int densityX = 0;
    int densityY = 0;
    int frameMarker = 0; // 0xC0 baseline, 0xC1 extended sequential, 0xC2 progressive, ...
    int components = 0;
    int width = 0;
    int height = 0;
};

int be16(const QByteArray &bytes, qsizetype at)
{
    return (quint8(bytes[at]) << 8) | quint8(bytes[at + 1]);
}

// Walks the marker segments up to the start of scan.
JpegHeader readJpegHeader(const QByteArray &bytes)
{
    JpegHeader header;
    if (bytes.size() < 4 || quint8(bytes[0]) != 0xFF || quint8(bytes[1]) != 0xD8)
        return header;
    qsizetype at = 2;
    while (at + 4 <= bytes.size()) {
        if (quint8(bytes[at]) != 0xFF)
            return header;
        const int marker = quint8(bytes[at + 1]);
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)
            break;
        const int length = be16(bytes, at + 2);
        const qsizetype body = at + 4;
        if (length < 2 || body + length - 2 > bytes.size())
            return header;
        if (marker == 0xE0 && length >= 16 && bytes.mid(body, 5) == QByteArray("JFIF\0", 5)) {
            header.jfif = true;
            header.densityUnit = quint8(bytes[body + 7]);
            header.densityX = be16(bytes, body + 8);
            header.densityY = be16(bytes, body + 10);
        }
        const bool startOfFrame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (startOfFrame && length >= 8 && header.frameMarker == 0) {
            header.frameMarker = marker;
            header.height = be16(bytes, body + 1);
            header.width = be16(bytes, body + 3);
            header.components = quint8(bytes[body + 5]);
        }
        at = body + length - 2;
    }
    return header;
}

QByteArray resourceBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool isWhite(QRgb pixel)
{
    // JPEG ringing may nudge a white pixel by a few levels.
    return qRed(pixel) >= 245 && qGreen(pixel) >= 245 && qBlue(pixel) >= 245;
}

// A small grey thumbnail of the drawing itself, cropped to what is not white,
// so that the same drawing on another canvas size or offset compares equal.
QImage thumbnail(const QImage &image)
{
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    int left = grey.width(), top = grey.height(), right = -1, bottom = -1;
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *line = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x) {
            if (line[x] < 235) {
                left = qMin(left, x);
                right = qMax(right, x);
                top = qMin(top, y);
                bottom = qMax(bottom, y);
            }
        }
    }
    const QImage drawing =
        right < 0 ? grey : grey.copy(QRect(QPoint(left, top), QPoint(right, bottom)));
    return drawing.scaled(24, 24, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Mean grey-level difference below which two thumbnails count as one drawing.
constexpr double alikeBelow = 8.0;

QByteArray jpegBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(92);
    writer.write(image);
    return bytes;
}

double meanDifference(const QImage &a, const QImage &b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar *lineA = a.constScanLine(y);
        const uchar *lineB = b.constScanLine(y);
        for (int x = 0; x < a.width(); ++x)
            sum += std::abs(int(lineA[x]) - int(lineB[x]));
    }
    return sum / (a.width() * a.height());
}

QString useName(const PictureUse &use)
{
    return QStringLiteral("%1.%2").arg(QLatin1String(use.screen), QLatin1String(use.control));
}

// Run by hand as well as by ctest: there is no display to connect to.
const bool offscreenByDefault = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return true;
}();

} // namespace

class TestPictures : public velmo::test::TestCase
{
    Q_OBJECT

  private slots:
    void headerReaderSeesTheFrameKind_data();
    void headerReaderSeesTheFrameKind();
    void shippedPicture_data();
    void shippedPicture();
    void useTableListsEachUseOnce();
    void resourcesHoldExactlyTheUsedPictures();
    void sharedUseIsOnePicture();
    void copyOnAnotherCanvasLooksAlike();
    void otherPicturesAllDiffer();
};

// The checks below are only as good as the header reader: feed it JPEGs of
// the kinds it must tell apart.
void TestPictures::headerReaderSeesTheFrameKind_data()
{
    QTest::addColumn<bool>("progressive");
    QTest::addColumn<bool>("grey");
    QTest::addColumn<int>("frameMarker");
    QTest::addColumn<int>("components");

    QTest::newRow("baseline colour") << false << false << 0xC0 << 3;
    QTest::newRow("progressive colour") << true << false << 0xC2 << 3;
    QTest::newRow("baseline grey") << false << true << 0xC0 << 1;
}

void TestPictures::headerReaderSeesTheFrameKind()
{
    QFETCH(bool, progressive);
    QFETCH(bool, grey);
    QFETCH(int, frameMarker);
    QFETCH(int, components);

    QImage image(37, 21, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    image.fill(Qt::white);
    image.setDotsPerMeterX(2835);
    image.setDotsPerMeterY(2835);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    QVERIFY2(writer.write(image), qPrintable(writer.errorString()));

    const JpegHeader header = readJpegHeader(bytes);
    QCOMPARE(header.frameMarker, frameMarker);
    QCOMPARE(header.components, components);
    QCOMPARE(header.width, 37);
    QCOMPARE(header.height, 21);
    QVERIFY(header.jfif);
    QCOMPARE(header.densityUnit, 1);
    QCOMPARE(header.densityX, 72);
}

void TestPictures::shippedPicture_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("resource");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("dotsPerInch");

    // The table the screens place their pictures from: each file must match it.
    for (const PictureUse &use : pictureUses()) {
        QTest::addRow("%s.%s", use.screen, use.control)
            << QString::fromLatin1(use.screen) << QString::fromLatin1(use.control)
            << QString::fromLatin1(use.resource) << use.width << use.height << use.dotsPerInch;
    }
}

void TestPictures::shippedPicture()
{
    QFETCH(QString, screen);
    QFETCH(QString, control);
    QFETCH(QString, resource);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, dotsPerInch);

    const QByteArray bytes = resourceBytes(resource);
    QVERIFY2(!bytes.isEmpty(), qPrintable(resource));

    const JpegHeader header = readJpegHeader(bytes);
    QVERIFY2(header.frameMarker == 0xC0 || header.frameMarker == 0xC1,
             qPrintable(QStringLiteral("frame marker 0x%1").arg(header.frameMarker, 0, 16)));
    QCOMPARE(header.components, 3);
    QCOMPARE(header.width, width);
    QCOMPARE(header.height, height);
    QVERIFY(header.jfif);
    QCOMPARE(header.densityUnit, 1);
    QCOMPARE(header.densityX, dotsPerInch);
    QCOMPARE(header.densityY, dotsPerInch);

    QImage image;
    QVERIFY(image.loadFromData(bytes, "JPEG"));
    QCOMPARE(image.size(), QSize(width, height));

    // A white margin at every corner: the picture sits on the screen's ground.
    const QPoint corners[] = {{0, 0}, {width - 3, 0}, {0, height - 3}, {width - 3, height - 3}};
    for (const QPoint corner : corners) {
        for (int dy = 0; dy < 3; ++dy) {
            for (int dx = 0; dx < 3; ++dx) {
                const QPoint at = corner + QPoint(dx, dy);
                QVERIFY2(isWhite(image.pixel(at)),
                         qPrintable(QStringLiteral("pixel %1,%2 is %3")
                                        .arg(at.x())
                                        .arg(at.y())
                                        .arg(QColor(image.pixel(at)).name())));
            }
        }
    }
}

void TestPictures::useTableListsEachUseOnce()
{
    // Thirteen report uses and one per explanation screen.
    const auto uses = pictureUses();
    QCOMPARE(qsizetype(uses.size()), qsizetype(20));
    QSet<QString> seen;
    for (const PictureUse &use : uses) {
        QVERIFY2(!seen.contains(useName(use)), qPrintable(useName(use)));
        seen.insert(useName(use));
        QCOMPARE(pictureResource(QString::fromLatin1(use.screen), QString::fromLatin1(use.control)),
                 QLatin1String(use.resource));
    }
    // Screens without a picture must not get one.
    QVERIFY(pictureResource(u"frmKakusinLow", u"Image1").isEmpty());
    QVERIFY(pictureResource(u"frmRenmaLow", u"Image1").isEmpty());
    QVERIFY(pictureResource(u"frmIyokuLow", u"Image2").isEmpty());
}

void TestPictures::resourcesHoldExactlyTheUsedPictures()
{
    QSet<QString> used;
    for (const PictureUse &use : pictureUses())
        used.insert(QString::fromLatin1(use.resource).section(u'/', -1));
    const QStringList entries = QDir(QStringLiteral(":/pictures")).entryList(QDir::Files);
    QCOMPARE(QSet<QString>(entries.begin(), entries.end()), used);
    QCOMPARE(entries.size(), 19);
}

void TestPictures::sharedUseIsOnePicture()
{
    const QString kintyou = pictureResource(u"frmKintyouHigh", u"Image2");
    const QString renma = pictureResource(u"frmRenmaHigh", u"Image1");
    const QByteArray bytes = resourceBytes(kintyou);
    QVERIFY(!bytes.isEmpty());
    QCOMPARE(resourceBytes(renma), bytes);
}

// The likeness measure must see through a change of canvas: the same drawing
// saved at another report's size, shifted a little, is still one picture.
void TestPictures::copyOnAnotherCanvasLooksAlike()
{
    QImage original;
    QVERIFY(original.load(pictureResource(u"frmIyokuLow", u"Image1"), "JPEG"));
    QImage larger(112, 110, QImage::Format_RGB888);
    larger.fill(Qt::white);
    {
        QPainter painter(&larger);
        painter.drawImage(QPoint(4, 3), original);
    }
    QImage copy;
    QVERIFY(copy.loadFromData(jpegBytes(larger), "JPEG"));
    QVERIFY(meanDifference(thumbnail(original), thumbnail(copy)) < alikeBelow);
}

// Every picture but the shared one is its own drawing: not a copy of another
// at a different canvas size, which a byte comparison would miss.
void TestPictures::otherPicturesAllDiffer()
{
    struct Loaded {
        QString name;
        QByteArray bytes;
        QImage thumb;
    };
    QList<Loaded> pictures;
    QSet<QString> resources;
    for (const PictureUse &use : pictureUses()) {
        const QString resource = QString::fromLatin1(use.resource);
        if (resources.contains(resource))
            continue;
        resources.insert(resource);
        const QByteArray bytes = resourceBytes(resource);
        QImage image;
        QVERIFY2(image.loadFromData(bytes, "JPEG"), qPrintable(resource));
        pictures.append({useName(use), bytes, thumbnail(image)});
    }
    QCOMPARE(pictures.size(), 19);

    for (qsizetype i = 0; i < pictures.size(); ++i) {
        for (qsizetype j = i + 1; j < pictures.size(); ++j) {
            const Loaded &a = pictures[i];
            const Loaded &b = pictures[j];
            QVERIFY2(a.bytes != b.bytes, qPrintable(a.name + QStringLiteral(" = ") + b.name));
            const double difference = meanDifference(a.thumb, b.thumb);
            QVERIFY2(difference >= alikeBelow,
                     qPrintable(QStringLiteral("%1 and %2 look alike (%3)")
                                    .arg(a.name, b.name)
                                    .arg(difference)));
        }
    }
}

QTEST_MAIN(TestPictures)
#include "tst_pictures.moc"
