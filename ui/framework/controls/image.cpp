// The image control: a resource picture at 96 dpi pixels.

#include "image.h"

#include "../units.h"

#include <QPainter>

namespace velmo::ui
{

ImageControl::ImageControl(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ImageControl::setImage(const QImage &image)
{
    m_image = image;
    // A picture counts its pixels at 96 dpi, whatever its file says.
    m_image.setDevicePixelRatio(logicalDpi() / 96.0 > 0 ? 96.0 / logicalDpi() : 1.0);
    update();
}

void ImageControl::setPaintScale(qreal scale)
{
    m_paintScale = scale;
    update();
}

void ImageControl::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setClipRect(rect());
    if (m_paintScale != 1) {
        // The whole picture, smaller: on a printed page it stays the picture itself.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.scale(m_paintScale, m_paintScale);
    }
    painter.drawImage(QPointF(0, 0), m_image);
}

} // namespace velmo::ui
