#pragma once

// An image: a picture from the resources, drawn at its pixel size.

#include <QImage>
#include <QWidget>

namespace velmo::ui
{

class ImageControl : public QWidget
{
    Q_OBJECT
  public:
    explicit ImageControl(QWidget *parent = nullptr);
    void setImage(const QImage &image);
    const QImage &image() const { return m_image; }
    // Drawn at this scale of its pixel size, for a window drawn smaller than its design.
    void setPaintScale(qreal scale);

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    QImage m_image;
    qreal m_paintScale = 1;
};

} // namespace velmo::ui
