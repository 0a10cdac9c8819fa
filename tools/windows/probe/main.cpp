// A throwaway Windows program that proves the toolchain: a Qt Widgets window
// with Japanese labels, the IPA faces shipped beside the .exe, Qt's Japanese
// strings compiled in, and a page on the default printer with no dialog.
// It writes what it found to the --report file as "key: value" lines.
#include <QApplication>
#include <QCommandLineParser>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QLabel>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRawFont>
#include <QScreen>
#include <QStyle>
#include <QTextLayout>
#include <QTextStream>
#include <QTimer>
#include <QTranslator>
#include <QVBoxLayout>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace Qt::StringLiterals;

namespace
{

// Every note() call shares these two. The stream has no device until main opens the file, and it
// is declared after the file so that it is destroyed first, while the file it writes to still
// exists.
QFile reportFile;
QTextStream report;

// Without --report the file stays closed and each call does nothing, so callers need not check.
void note(const QString &key, const QString &value)
{
    if (reportFile.isOpen()) {
        report << key << ": " << value << '\n';
        // Flushed line by line, so that what was found so far is on disk even if a later step
        // crashes.
        report.flush();
    }
}

// The faces the designs name, mapped to the IPA faces when the system lacks them.
const QList<std::pair<QString, QString>> substitutes = {
    {u"ＭＳ Ｐゴシック"_s, u"IPAPGothic"_s},
    {u"ＭＳ ゴシック"_s, u"IPAGothic"_s},
    {u"ＭＳ Ｐ明朝"_s, u"IPAPMincho"_s},
    {u"ＭＳ 明朝"_s, u"IPAMincho"_s},
};

// Has to run before the window is built, so that its labels resolve to the faces loaded and
// substituted here.
void registerFonts(const QString &dir)
{
    QStringList families;
    const auto files = QDir(dir).entryInfoList({u"*.ttf"_s}, QDir::Files, QDir::Name);
    for (const QFileInfo &file : files) {
        // A file that won't load gives a negative id and is reported by name as failed; one that
        // holds several families lists them with a slash between.
        const int id = QFontDatabase::addApplicationFont(file.filePath());
        families += id < 0 ? file.fileName() + u" (failed)"_s
                           : QFontDatabase::applicationFontFamilies(id).join(u'/');
    }
    note(u"app fonts"_s, families.join(u", "_s));
    // Read after the loading above, so a face just registered counts as present and a substitution
    // is added only for a name still lacking.
    const QStringList system = QFontDatabase::families();
    for (const auto &[named, ipa] : substitutes) {
        if (!system.contains(named))
            QFont::insertSubstitution(named, ipa);
    }
}

// The faces text is drawn with after Qt's fallback, and how many of its
// characters found a glyph in none of them.
QString drawnWith(const QFont &font, const QString &text)
{
    QTextLayout layout(text, font);
    // Glyph runs come from laid-out lines, so one line has to be created before they are asked
    // for.
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList families;
    qsizetype missing = 0;
    // A run holds glyphs of a single face, so text that needed a fallback comes back as several
    // runs; a face that returns later is named once.
    for (const QGlyphRun &run : layout.glyphRuns()) {
        if (!families.contains(run.rawFont().familyName()))
            families += run.rawFont().familyName();
        // Glyph index 0 is what a font gives for a character it lacks.
        missing += run.glyphIndexes().count(0);
    }
    return families.join(u" + "_s) + u"; missing glyphs: "_s + QString::number(missing);
}

// Two labels name design faces, which may go through a substitution, and the third keeps the
// default font, so describe() can report on both paths.
class ProbeWindow : public QWidget
{
  public:
    ProbeWindow()
    {
        setWindowTitle(u"ヴェルモ 動作確認"_s);
        auto *layout = new QVBoxLayout(this);
        title = new QLabel(u"ヴェルモ"_s);
        title->setFont(QFont(u"ＭＳ Ｐゴシック"_s, 28));
        body = new QLabel(u"この窓が見えれば、Windows 版の土台は動いています。"_s);
        body->setFont(QFont(u"ＭＳ Ｐ明朝"_s, 14));
        plain = new QLabel(u"既定の書体：競技者の気分をはかる"_s);
        // Standard buttons take their words from Qt's own strings, which makes the Cancel text a
        // test of the translation.
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        cancel = buttons->button(QDialogButtonBox::Cancel);
        layout->addWidget(title);
        layout->addWidget(body);
        layout->addWidget(plain);
        layout->addWidget(buttons);
        // Either button closes the window, and closing the last window ends the event loop.
        connect(buttons, &QDialogButtonBox::accepted, this, &QWidget::close);
        connect(buttons, &QDialogButtonBox::rejected, this, &QWidget::close);
    }

    void describe() const
    {
        for (const QLabel *label : {title, body, plain})
            note(u"label "_s + label->text(), drawnWith(label->font(), label->text()));
        note(u"cancel button"_s, cancel->text());
    }

    QLabel *title, *body, *plain;
    QPushButton *cancel;
};

// Paints the window and a line of text on one A4 page.
bool paintPage(QPagedPaintDevice &device, QWidget &window)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    // Only the size is used: the painter's origin already lies at the corner of the printable
    // area.
    const QRect page = device.pageLayout().paintRectPixels(device.logicalDpiX());
    painter.setFont(QFont(u"ＭＳ Ｐ明朝"_s, 18));
    painter.drawText(QRect(0, 0, page.width(), page.height() / 10), Qt::AlignCenter,
                     u"ヴェルモ 印刷の確認"_s);
    // The window takes 80% of the page width: on a page 2000 pixels wide, a 400-pixel window is
    // scaled by 4 and starts at x = 200. Moving before scaling keeps that margin in page pixels.
    const double scale = page.width() * 0.8 / window.width();
    painter.translate(page.width() * 0.1, page.height() / 8.0);
    painter.scale(scale, scale);
    // Without the window background flag, the paper shows between the children.
    window.render(&painter, {}, {}, QWidget::DrawChildren);
    return painter.end();
}

} // namespace

// Returns 2 if the report file can't be opened, 1 if a requested print or PDF failed, and
// otherwise the event loop's own code.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption reportOption(u"report"_s, u"Writes what it found to FILE."_s,
                                          u"FILE"_s);
    const QCommandLineOption fontsOption(u"fonts"_s, u"Registers the .ttf files of DIR."_s,
                                         u"DIR"_s);
    const QCommandLineOption noFontsOption(u"no-app-fonts"_s, u"Registers no fonts of its own."_s);
    const QCommandLineOption quitOption(u"quit-after"_s, u"Quits after MS milliseconds."_s,
                                        u"MS"_s);
    const QCommandLineOption printOption(u"print"_s,
                                         u"Prints the window on the default printer."_s);
    const QCommandLineOption pdfOption(u"pdf"_s, u"Writes the page to FILE with QPdfWriter."_s,
                                       u"FILE"_s);
    parser.addOptions(
        {reportOption, fontsOption, noFontsOption, quitOption, printOption, pdfOption});
    // Ends the program itself on --help or an unknown option, before a report is opened.
    parser.process(app);

    if (parser.isSet(reportOption)) {
        reportFile.setFileName(parser.value(reportOption));
        if (!reportFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 2;
        report.setDevice(&reportFile);
    }
#ifdef QT_STATIC
    note(u"qt"_s, QString::fromLatin1(qVersion()) + u" static"_s);
#else
    note(u"qt"_s, QString::fromLatin1(qVersion()) + u" shared"_s);
#endif
    note(u"platform"_s, QGuiApplication::platformName());
    note(u"style"_s, app.style()->name());
    note(u"locale"_s, QLocale::system().name());
    note(u"screen"_s, u"%1x%2 at %3 dpi"_s.arg(app.primaryScreen()->size().width())
                          .arg(app.primaryScreen()->size().height())
                          .arg(app.primaryScreen()->logicalDotsPerInch()));

#ifdef Q_OS_WIN
    // What the application manifest asked for.
    note(u"ansi code page"_s, QString::number(GetACP()));
    // Contexts are compared through the API, not by value. The number written otherwise can't tell
    // the two per-monitor versions apart: both give 2.
    const DPI_AWARENESS_CONTEXT dpi = GetThreadDpiAwarenessContext();
    note(u"dpi awareness"_s,
         AreDpiAwarenessContextsEqual(dpi, DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)
             ? u"per monitor v2"_s
             : QString::number(int(GetAwarenessFromDpiAwarenessContext(dpi))));
#endif

    // Stays on main's stack so that it outlives the window, and is installed before the window's
    // buttons are made.
    QTranslator qtStrings;
    note(u"qtbase_ja"_s,
         qtStrings.load(u":/translations/qtbase_ja.qm"_s) && app.installTranslator(&qtStrings)
             ? u"loaded"_s
             : u"missing"_s);
    // --no-app-fonts wins over --fonts and skips the substitutions too.
    if (!parser.isSet(noFontsOption))
        registerFonts(parser.isSet(fontsOption)
                          ? parser.value(fontsOption)
                          : QCoreApplication::applicationDirPath() + u"/fonts"_s);

    ProbeWindow window;
    window.show();
    window.describe();

    int status = 0;
    if (parser.isSet(printOption)) {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        note(u"printers"_s, QPrinterInfo::availablePrinterNames().join(u", "_s));
        note(u"default printer"_s, info.isNull() ? u"(none)"_s : info.printerName());
        QPrinter printer(info, QPrinter::HighResolution);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setDocName(u"velmo-probe"_s);
        // With no default printer nothing is painted, and the run counts as failed.
        const bool printed = !info.isNull() && paintPage(printer, window);
        note(u"printed"_s, printed ? u"yes"_s : u"no"_s);
        status = printed ? 0 : 1;
    }
    if (parser.isSet(pdfOption)) {
        QPdfWriter pdf(parser.value(pdfOption));
        pdf.setPageSize(QPageSize(QPageSize::A4));
        // At 300 dpi an A4 sheet is about 2480 pixels wide, margins included.
        pdf.setResolution(300);
        const bool written = paintPage(pdf, window);
        note(u"pdf"_s, written ? u"written"_s : u"failed"_s);
        // A written PDF keeps an earlier print failure: status 1 stays 1.
        status = written ? status : 1;
    }
    // Text that isn't a number becomes 0, which quits as soon as the loop runs.
    if (parser.isSet(quitOption))
        QTimer::singleShot(parser.value(quitOption).toInt(), &app, &QCoreApplication::quit);
    const int loop = app.exec();
    note(u"exit"_s, QString::number(status ? status : loop));
    return status ? status : loop;
}
