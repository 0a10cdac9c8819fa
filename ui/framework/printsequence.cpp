// The print sequence: the buttons hidden for the page, and a failure's message.

#include "printsequence.h"

#include "printing.h"
#include "registry.h"
#include "savefile.h"
#include "screen.h"

#include <QDate>
#include <QPointer>

namespace velmo::ui
{
namespace
{

SaveOffer pageOffer(Screen &screen, const QByteArray &pdf)
{
    SaveOffer offer;
    offer.button = QStringLiteral("PDFとして保存…");
    offer.dialogTitle = QStringLiteral("PDFとして保存");
    // What the page is and when, as the user reads it: the screen's caption.
    offer.fileName = safeFileName({screen.wording().programName, screen.windowTitle(),
                                   QDate::currentDate().toString(Qt::ISODate)},
                                  QStringLiteral("pdf"));
    offer.nameFilter = QStringLiteral("PDFファイル (*.pdf)");
    offer.suffix = QStringLiteral("pdf");
    offer.notSaved = QStringLiteral("PDFを保存できませんでした。");
    offer.data = pdf;
    return offer;
}

} // namespace

void printSequence(ScreenRegistry &registry, Screen &screen, const QString &printButton,
                   const QString &otherButton)
{
    // Hiding the focused button moves the focus on; it comes back afterwards,
    // so that the screen is as it was and a second Space prints again.
    const QPointer<QWidget> focused = screen.focusWidget();
    screen.setControlVisible(printButton, false);
    screen.setControlVisible(otherButton, false);
    PrintResult result;
    try {
        result = PrintForm(screen);
    } catch (const std::exception &e) {
        result = printFailure(QStringLiteral("印刷用の画像を作れませんでした。"),
                              QString::fromUtf8(e.what()), DetailFrom::Program);
    }
    screen.setControlVisible(printButton, true);
    screen.setControlVisible(otherButton, true);
    if (focused && focused->isVisible())
        focused->setFocus(Qt::OtherFocusReason);
    if (result.ok)
        return;
    if (result.page.isEmpty())
        registry.tell(&screen, result.message);
    else
        registry.offerToSave(
            &screen,
            result.message +
                QStringLiteral("\n\n代わりに、このページをPDFファイルとして保存できます。"),
            pageOffer(screen, result.page));
}

} // namespace velmo::ui
