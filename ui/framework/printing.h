#pragma once

// Printing a screen: its client area as it is now (no frame, no hidden control)
// becomes one PDF page in memory, which libcups hands to the default printer.

#include <QByteArray>
#include <QString>

namespace velmo::ui
{

class Screen;
class ScreenRegistry;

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

// Hide the print button, hide the other one, print, show both again; a failure
// is told to the user after the buttons are back, with the page offered as a
// PDF file to keep.
void printSequence(ScreenRegistry &registry, Screen &screen, const QString &printButton,
                   const QString &otherButton);

} // namespace velmo::ui
