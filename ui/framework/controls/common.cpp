// Focus ring, button face and Enter handling shared by the buttons.

#include "common.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPainter>
#include <QStylePainter>

namespace velmo::ui
{

// Fusion caches a button's look under a name holding the palette's cache key,
// which is new for every widget, and Qt 6.4 never drops such names: buttons are
// drawn with one lasting palette per set of colours, so the names repeat.
QPalette lastingPalette(const QPalette &palette)
{
    static QList<QPalette> kept;
    for (const QPalette &p : std::as_const(kept))
        if (p == palette)
            return p;
    kept.append(palette);
    return palette;
}

void paintFocusRing(QPainter &painter, const QWidget &widget)
{
    // Drawn whatever the style does with focus, which on some styles is hard to
    // see, and on a small option not at all.
    QPen pen(widget.palette().color(QPalette::Active, QPalette::Highlight), 2);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(widget.rect()).adjusted(1, 1, -1, -1));
}

void paintButtonFace(QWidget &button, QStyleOptionButton option)
{
    option.palette = lastingPalette(option.palette);
    QStylePainter painter(&button);
    painter.drawControl(QStyle::CE_PushButton, option);
    if (button.hasFocus())
        paintFocusRing(painter, button);
}

bool pressedByEnter(QAbstractButton &button, QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    event->accept();
    button.click();
    return true;
}

} // namespace velmo::ui
