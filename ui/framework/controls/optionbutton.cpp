// The option: grouping by frame, arrow keys, and the chosen face.

#include "optionbutton.h"

#include "common.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionButton>

namespace velmo::ui
{

void OptionButton::setSpoken(const QString &name, const QString &question)
{
    m_spokenName = name;
    m_question = question;
}

OptionButton::OptionButton(QWidget *parent) : QPushButton(parent)
{
    setCheckable(true);
    setAutoDefault(false);
    setFocusPolicy(Qt::StrongFocus);
    // The options of one frame form one group. The group is kept here rather
    // than in a QButtonGroup, which would make the whole group one tab stop.
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        if (!on || !parentWidget())
            return;
        for (auto *other : parentWidget()->findChildren<OptionButton *>(Qt::FindDirectChildrenOnly))
            if (other != this)
                other->setChecked(false);
    });
}

void OptionButton::nextCheckState()
{
    // Choosing the chosen option keeps it chosen.
    if (!isChecked())
        setChecked(true);
}

QList<OptionButton *> OptionButton::group() const
{
    QList<OptionButton *> options;
    if (!parentWidget())
        return options;
    for (auto *o : parentWidget()->findChildren<OptionButton *>(Qt::FindDirectChildrenOnly))
        if (o->isEnabled() && !o->isHidden())
            options << o;
    std::stable_sort(options.begin(), options.end(), [](OptionButton *a, OptionButton *b) {
        return a->x() != b->x() ? a->x() < b->x() : a->y() < b->y();
    });
    return options;
}

void OptionButton::keyPressEvent(QKeyEvent *event)
{
    if (pressedByEnter(*this, event))
        return;
    int step = 0;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        step = -1;
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        step = 1;
        break;
    default:
        break;
    }
    if (step == 0 || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QPushButton::keyPressEvent(event);
        return;
    }
    // As in any radio group: the next option round the group takes the focus and is chosen.
    event->accept();
    const QList<OptionButton *> options = group();
    const qsizetype at = options.indexOf(this);
    if (at < 0 || options.size() < 2)
        return;
    OptionButton *next = options[(at + step + options.size()) % options.size()];
    next->setFocus(Qt::OtherFocusReason);
    next->click();
}

void OptionButton::paintEvent(QPaintEvent *)
{
    QStyleOptionButton option;
    initStyleOption(&option);
    if (!isChecked()) {
        paintButtonFace(*this, option);
        return;
    }
    // Chosen: pressed in, with a dark face that stands out from the light
    // unchosen ones at a glance and in print (the style's own pressed face is
    // barely a shade darker).
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(chosenEdge, 1));
    painter.setBrush(chosenFace);
    painter.drawRect(box);
    // The sunken bevel: shadow along the top and left edges inside the border.
    painter.setPen(QPen(QColor(0, 0, 0), 1));
    painter.drawLine(box.topLeft() + QPointF(1, 1), box.topRight() + QPointF(-1, 1));
    painter.drawLine(box.topLeft() + QPointF(1, 1), box.bottomLeft() + QPointF(1, -1));
    if (hasFocus())
        paintFocusRing(painter, *this);
}

void OptionButton::clear()
{
    setChecked(false);
}

} // namespace velmo::ui
