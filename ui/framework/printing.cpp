// Printing a screen: the page it makes, shared by every platform's printing.

#include "printing.h"

#include "screen.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QScopeGuard>

#include <algorithm>

namespace velmo::ui
{

// Those words are kept for whoever helps, marked for what they are.
PrintResult printFailure(const QString &cause, const QString &detail, DetailFrom from)
{
    QString message = QStringLiteral("印刷できませんでした。\n") + cause;
    if (!detail.isEmpty())
        message +=
            (from == DetailFrom::PrintSystem ? QStringLiteral("\n印刷システムからの応答（英語）：")
                                             : QStringLiteral("\n詳しい情報（英語）：")) +
            detail;
    return {false, message, {}};
}

ScreenPicture recordScreen(Screen &screen)
{
    // Rendering into a picture first keeps text and lines as vectors; a widget
    // rendered straight onto a printer goes through a bitmap. The page is the
    // design at its own size, however small the window is drawn on the screen.
    const qreal shown = screen.scale();
    ScreenPicture recorded;
    recorded.client = screen.clientSizeAt(1);
    recorded.title = screen.windowTitle();
    recorded.creator = screen.wording().programName;
    {
        screen.setScale(1, Screen::Resize::ControlsOnly);
        const auto restore =
            qScopeGuard([&] { screen.setScale(shown, Screen::Resize::ControlsOnly); });
        QPainter recorder(&recorded.picture);
        screen.render(&recorder, QPoint(), QRegion(QRect(QPoint(0, 0), recorded.client)),
                      QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    return recorded;
}

QPageLayout pageLayoutFor(QSize client)
{
    const auto orientation =
        client.width() > client.height() ? QPageLayout::Landscape : QPageLayout::Portrait;
    return QPageLayout(QPageSize(QPageSize::A4), orientation, QMarginsF(12, 12, 12, 12),
                       QPageLayout::Millimeter);
}

void paintPage(QPainter &painter, const ScreenPicture &recorded, int deviceDpi)
{
    const QSize client = recorded.client;
    painter.setRenderHint(QPainter::LosslessImageRendering);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect page = painter.viewport();
    const qreal scale =
        std::min(qreal(page.width()) / client.width(), qreal(page.height()) / client.height());
    // Centred across the page, from the top margin down.
    painter.translate((page.width() - client.width() * scale) / 2, 0);
    painter.scale(scale, scale);
    painter.setClipRect(QRect(QPoint(0, 0), client));
    // Playing a picture scales it by the ratio of the two resolutions; undo that,
    // since the scale above already maps client pixels onto the page.
    const qreal playback = qreal(deviceDpi) / recorded.picture.logicalDpiX();
    painter.scale(1 / playback, 1 / playback);
    painter.drawPicture(0, 0, recorded.picture);
}

QByteArray pagePdf(const ScreenPicture &recorded)
{
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setTitle(recorded.title);
        writer.setCreator(recorded.creator);
        writer.setResolution(1200);
        writer.setPageLayout(pageLayoutFor(recorded.client));
        QPainter painter(&writer);
        paintPage(painter, recorded, writer.logicalDpiX());
    }
    return pdf;
}

QByteArray renderScreenPdf(Screen &screen)
{
    return pagePdf(recordScreen(screen));
}

} // namespace velmo::ui
