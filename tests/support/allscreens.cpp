/*
 * Indexes demo totals by scale number less one, and takes the screen names from a throwaway
 * registry filled by defineAll.
 */
#include "allscreens.h"

#include "registry.h"
#include "scales.h"
#include "screens.h"

namespace velmo::test
{

void setDemoTotals()
{
    for (Scale scale : allScales())
        mjBunseki::setTotal(scale, demoTotals[std::size_t(scaleNumber(scale) - 1)]);
}

QStringList everyScreen()
{
    ui::ScreenRegistry registry;
    screens::defineAll(registry);
    return registry.definedScreens();
}

} // namespace velmo::test
