#pragma once

// Every screen of the program, and totals that give the profile and the
// reports something to show.

#include <QStringList>

#include <array>
#include <cstdint>

namespace velmo::test
{

// By scale number: they spread over the bands.
inline constexpr std::array<std::int16_t, 7> demoTotals{27, 8, 15, 25, 10, 18, 6};

// Puts the demo totals into the module's totals.
void setDemoTotals();

// Every screen the program defines, in the order it defines them.
QStringList everyScreen();

} // namespace velmo::test
