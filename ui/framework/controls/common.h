#pragma once

// Drawing and key handling that several control kinds share.

#include <QPalette>
#include <QStyleOptionButton>

class QAbstractButton;
class QKeyEvent;
class QPainter;
class QWidget;

namespace velmo::ui
{

// One palette object per set of colours, so that the style's cache names repeat.
QPalette lastingPalette(const QPalette &palette);
// The highlight ring of a focused control, whatever the style draws.
void paintFocusRing(QPainter &painter, const QWidget &widget);
// The style's push-button face, with the ring when the button has the focus.
void paintButtonFace(QWidget &button, QStyleOptionButton option);
// Enter and Return click the button, as on any desktop form; true when taken.
bool pressedByEnter(QAbstractButton &button, QKeyEvent *event);

// A chosen option's face: about 8:1 against the unchosen face, and clear of
// the blue focus ring.
inline const QColor chosenFace(80, 80, 80);
inline const QColor chosenEdge(32, 32, 32);

} // namespace velmo::ui
