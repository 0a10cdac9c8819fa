#pragma once

// Answers -> totals -> report plan.
//   AnswerSheet (read from the question pages) --totalsOf--> Totals
//   Totals --ComputeTotals, in one assignment--> mjBunseki totals
//   mjBunseki totals --PlanReports--> names of the band report screens, in showing order

#include "scales.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace velmo
{

inline constexpr int pageCount = 6;
inline constexpr int itemsPerPage = 7;
inline constexpr int optionCount = 5;

// Chosen option index 1..5 of every item, 0 where the item is open.
class AnswerSheet
{
  public:
    int at(int page, int item) const;
    // page 1..6, item 1..7, option 0..5; anything else throws std::out_of_range.
    void set(int page, int item, int option);

  private:
    std::array<std::array<std::uint8_t, itemsPerPage>, pageCount> m_options{};
};

enum class Direction { Forward, Reverse };

struct ItemKey {
    int page;
    int item;
    Scale scale;
    Direction direction;
};

// The fixed scoring key, one row per item in page order.
const std::array<ItemKey, pageCount * itemsPerPage> &itemKeys();
const ItemKey &itemKey(int page, int item);

// Score of option `option` (1..5) on an item of the given direction; 0 for anything else.
int optionScore(Direction direction, int option);

// Each scale's sum of the scores of its chosen options; an open item adds 0.
Totals totalsOf(const AnswerSheet &sheet);

// The totals of mjBunseki become those of `sheet`.
void ComputeTotals(const AnswerSheet &sheet);

// The band reports of the current totals, in the order they are to be shown.
std::vector<std::string_view> PlanReports();

} // namespace velmo
