#pragma once

// What the screenshot tool and the benchmarks share: totals that give the
// profile and the reports something to show, and letting the program rest.

#include "scales.h"

#include <QCoreApplication>
#include <QEvent>

#include <array>
#include <cstdint>

namespace velmo::demo
{

// By scale number: they spread over the bands.
inline constexpr std::array<std::int16_t, 7> totals{27, 8, 15, 25, 10, 18, 6};

// Puts the demo totals into the module's totals.
inline void setTotals()
{
    for (Scale scale : allScales())
        mjBunseki::setTotal(scale, totals[std::size_t(scaleNumber(scale) - 1)]);
}

// Runs what is posted, objects deleted later included, until the program rests.
inline void settle(int rounds = 1)
{
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QCoreApplication::processEvents();
}

} // namespace velmo::demo
