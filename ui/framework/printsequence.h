#pragma once

// What every print button does: hide the print button, hide the screen's other
// button, print (printing.h), show both again; a failure is told to the user
// once the buttons are back, with the page offered as a PDF file to keep.

#include <QString>

namespace velmo::ui
{

class Screen;
class ScreenRegistry;

void printSequence(ScreenRegistry &registry, Screen &screen, const QString &printButton,
                   const QString &otherButton);

} // namespace velmo::ui
