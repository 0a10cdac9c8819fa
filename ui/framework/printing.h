#pragma once

// Printing a screen: its client area as it is now (no frame, no hidden control)
// becomes one page. On Linux a PDF in memory, which libcups hands to the default
// printer; on Windows the same page painted through Qt's Windows print engine
// onto the default printer (printing_windows.cpp). Where it fails, the PDF is
// the page the user may keep.

#include <QByteArray>
#include <QPicture>
#include <QSize>
#include <QString>

class QPageLayout;
class QPainter;

namespace velmo::ui
{

class Screen;

struct PrintResult {
    bool ok = false;
    QString message; // for the user, in Japanese, when not ok
    QByteArray page; // the PDF as rendered, to keep when the print failed
};

// The client area at its design size, recorded as vectors.
struct ScreenPicture {
    QPicture picture;
    QSize client;
    QString title;   // the page's document name
    QString creator; // the program's name
};
ScreenPicture recordScreen(Screen &screen);
// A4, 12 mm margins, turned to the landscape where the screen is wider than high.
QPageLayout pageLayoutFor(QSize client);
// Paints the recording on a page begun on a device of `deviceDpi`: scaled to
// fit inside the margins, centred across, from the top margin down.
void paintPage(QPainter &painter, const ScreenPicture &recorded, int deviceDpi);
QByteArray pagePdf(const ScreenPicture &recorded);

// One page, the client area scaled to fit with margins; text stays text.
QByteArray renderScreenPdf(Screen &screen);

#ifndef Q_OS_WIN
// Hands a PDF to the desktop's default destination and checks every status.
PrintResult submitPdf(const QByteArray &pdf, const QString &title);
#endif

PrintResult PrintForm(Screen &screen);

// Where the English words of a failure come from: the print system's reply,
// or the program's own finding (the library loader, the page rendering).
enum class DetailFrom { PrintSystem, Program };
// A failure told as the user reads it: "印刷できませんでした。", the cause, and
// the English words marked for what they are.
PrintResult printFailure(const QString &cause, const QString &detail = QString(),
                         DetailFrom from = DetailFrom::PrintSystem);

} // namespace velmo::ui
