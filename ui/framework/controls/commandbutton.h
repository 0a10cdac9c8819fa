#pragma once

// A command button: a push button that Space or Enter presses.

#include <QPushButton>

namespace velmo::ui
{

// Space or Enter presses the focused button, as on any desktop form.
class CommandButton : public QPushButton
{
    Q_OBJECT
  public:
    explicit CommandButton(QWidget *parent = nullptr);

  protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

} // namespace velmo::ui
