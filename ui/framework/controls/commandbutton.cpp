// The command button: Space, Enter and a focus ring on any style.

#include "commandbutton.h"

#include "common.h"

#include <QKeyEvent>
#include <QStyleOptionButton>

namespace velmo::ui
{

CommandButton::CommandButton(QWidget *parent) : QPushButton(parent)
{
    setAutoDefault(false);
    setFocusPolicy(Qt::StrongFocus);
}

void CommandButton::keyPressEvent(QKeyEvent *event)
{
    if (!pressedByEnter(*this, event))
        QPushButton::keyPressEvent(event);
}

void CommandButton::paintEvent(QPaintEvent *)
{
    QStyleOptionButton option;
    initStyleOption(&option);
    paintButtonFace(*this, option);
}

} // namespace velmo::ui
