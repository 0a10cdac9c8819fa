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

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    QImage m_image;
};

} // namespace velmo::ui
