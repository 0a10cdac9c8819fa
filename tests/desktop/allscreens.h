/*
 * Gathers screen names for tests to loop over, taking the report and explanation names from the
 * program's own tables, so an entry added there is listed here too.
 */
#pragma once

// Every screen of the application, and totals that give the profile and the
// reports something to show.

#include "explanations.h"
#include "reports.h"
#include "scales.h"
#include "support.h"

#include <QCoreApplication>
#include <QStringList>

namespace desktop
{

inline QStringList everyScreen()
{
    QStringList names{QStringLiteral("frmBunseki")};
    for (int page = 1; page <= 6; ++page)
        names << QStringLiteral("frmKIVO%1").arg(page);
    names << QStringLiteral("frmSaiten");
    for (const velmo::screens::ReportScreen &s : velmo::screens::reportScreens())
        names << QString::fromUtf8(s.name);
    for (velmo::Scale scale : velmo::allScales()) {
        const auto name = velmo::scaleInfo(scale).explanationScreen;
        // Built from pointer and length, so the name needs no terminating null.
        names << QString::fromUtf8(name.data(), qsizetype(name.size()));
    }
    return names;
}

inline void spreadTotals()
{
    // Indexed by scale number minus one: scale 1 gets 27, scale 7 gets 6. A number outside 1 to 7
    // would read past the array.
    const std::int16_t totals[] = {27, 8, 15, 25, 10, 18, 6};
    for (velmo::Scale scale : velmo::allScales())
        mjBunseki::setTotal(scale, totals[velmo::scaleNumber(scale) - 1]);
}

inline void settle()
{
    velmo::test::settle(3);
}

} // namespace desktop
