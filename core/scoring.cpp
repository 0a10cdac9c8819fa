// The scoring key, the totals of an answer sheet, and the report plan.

#include "scoring.h"

#include <stdexcept>

namespace velmo
{
namespace
{

// Turns chosen options into scores, sums them by scale and picks the reports to show. The key
// table, built at compile time from the direction grid and the canonical order, drives the sums.
// ComputeTotals stores them in mjBunseki, and PlanReports reads only that stored state, so
// ComputeTotals must run first for the plan to reflect a sheet.
constexpr auto R = Direction::Reverse;
constexpr auto F = Direction::Forward;

// Odd pages: item 2 forward, the rest reverse. Even pages: the mirror.
constexpr std::array<std::array<Direction, itemsPerPage>, pageCount> directions{{
    {R, F, R, R, R, R, R},
    {F, R, F, F, F, F, F},
    {R, F, R, R, R, R, R},
    {F, R, F, F, F, F, F},
    {R, F, R, R, R, R, R},
    {F, R, F, F, F, F, F},
}};

// Rows lie page after page, so page 2 item 3 is at 1 * 7 + 2 = 9. itemKey relies on the same
// formula.
constexpr std::array<ItemKey, pageCount * itemsPerPage> buildKeys()
{
    std::array<ItemKey, pageCount * itemsPerPage> keys{};
    for (int p = 0; p < pageCount; ++p)
        for (int k = 0; k < itemsPerPage; ++k)
            keys[static_cast<std::size_t>(p * itemsPerPage + k)] =
                ItemKey{p + 1, k + 1, canonicalOrder[static_cast<std::size_t>(k)],
                        directions[static_cast<std::size_t>(p)][static_cast<std::size_t>(k)]};
    return keys;
}

constexpr auto keys = buildKeys();

void checkPosition(int page, int item)
{
    if (page < 1 || page > pageCount || item < 1 || item > itemsPerPage)
        throw std::out_of_range("no such item");
}

} // namespace

int AnswerSheet::at(int page, int item) const
{
    checkPosition(page, item);
    return m_options[static_cast<std::size_t>(page - 1)][static_cast<std::size_t>(item - 1)];
}

void AnswerSheet::set(int page, int item, int option)
{
    checkPosition(page, item);
    // Tested before the narrowing cast, which would turn 256 into 0, an open item.
    if (option < 0 || option > optionCount)
        throw std::out_of_range("no such option");
    m_options[static_cast<std::size_t>(page - 1)][static_cast<std::size_t>(item - 1)] =
        static_cast<std::uint8_t>(option);
}

const std::array<ItemKey, pageCount * itemsPerPage> &itemKeys()
{
    return keys;
}

const ItemKey &itemKey(int page, int item)
{
    checkPosition(page, item);
    return keys[static_cast<std::size_t>((page - 1) * itemsPerPage + (item - 1))];
}

int optionScore(Direction direction, int option)
{
    // Open items must leave here, since the reverse formula would score 0 as 6. Option 4 scores 4
    // forward and 2 reversed.
    if (option < 1 || option > optionCount)
        return 0;
    return direction == Direction::Forward ? option : 6 - option;
}

Totals totalsOf(const AnswerSheet &sheet)
{
    Totals totals{};
    // Each scale has three forward and three reverse items, so choosing the same option everywhere
    // gives 3 * 6 = 18, a Middle total. The maximum is 30.
    for (const ItemKey &key : keys)
        totals[scaleNumber(key.scale) - 1] +=
            optionScore(key.direction, sheet.at(key.page, key.item));
    return totals;
}

void ComputeTotals(const AnswerSheet &sheet)
{
    mjBunseki::setTotals(totalsOf(sheet));
}

std::vector<std::string_view> PlanReports()
{
    std::vector<std::string_view> plan;
    const auto &order = allScales();
    // Walks the canonical order backwards, so a Renma report comes first and an Iyoku report last.
    // With all totals at 0 the plan holds seven low reports.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        switch (bandOf(mjBunseki::total(*it))) {
        case Band::Low:
            plan.push_back(scaleInfo(*it).lowReport);
            break;
        case Band::High:
            plan.push_back(scaleInfo(*it).highReport);
            break;
        case Band::Middle:
            break;
        }
    }
    return plan;
}

} // namespace velmo
