#pragma once

// Printing a screen: its client area as it is now (no frame, no hidden control)
// becomes one PDF page in memory, which libcups hands to the default printer.

#include <QByteArray>
#include <QString>

namespace velmo::ui
{

class Screen;

struct PrintResult {
    bool ok = false;
    QString message; // for the user, in Japanese, when not ok
    QByteArray page; // the PDF as rendered, to keep when the print failed
};

// One page, the client area scaled to fit with margins; text stays text.
QByteArray renderScreenPdf(Screen &screen);

// Hands a PDF to the desktop's default destination and checks every status.
PrintResult submitPdf(const QByteArray &pdf, const QString &title);

PrintResult PrintForm(Screen &screen);

// Where the English words of a failure come from: the print system's reply,
// or the program's own finding (the library loader, the page rendering).
enum class DetailFrom { PrintSystem, Program };
// A failure told as the user reads it: "印刷できませんでした。", the cause, and
// the English words marked for what they are.
PrintResult printFailure(const QString &cause, const QString &detail = QString(),
                         DetailFrom from = DetailFrom::PrintSystem);

} // namespace velmo::ui
