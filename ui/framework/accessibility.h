#pragma once

// What a screen reader sees of the controls and screens: radio buttons for
// options, text for reading stops, windows that list only what is read.

namespace velmo::ui
{

// Installs the factory that gives the controls their accessible interfaces.
// Called once at start-up, before any window is made.
void installAccessibleFactory();

} // namespace velmo::ui
