#pragma once

// A frame: a titled group holding one item's question and options.

#include <QGroupBox>

namespace velmo::ui
{

class FrameControl : public QGroupBox
{
    Q_OBJECT
  public:
    explicit FrameControl(QWidget *parent = nullptr);
    void setBackColor(const QColor &color);

  protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace velmo::ui
