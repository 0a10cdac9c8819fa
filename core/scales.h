#pragma once

// The seven scales of the questionnaire and the catalogue that names everything
// built around them. The canonical order is the item order on every page, the
// row order of the profile and the order in which explanations are unloaded.

#include "literal.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace velmo
{

enum class Scale { Iyoku, Kakusin, Binkan, Kintyou, Sinrai, Sekinin, Renma };

inline constexpr int scaleCount = 7;

// The canonical order: item k of every page feeds the k-th scale.
inline constexpr std::array<Scale, scaleCount> canonicalOrder{
    Scale::Iyoku,  Scale::Kakusin, Scale::Binkan, Scale::Kintyou,
    Scale::Sinrai, Scale::Sekinin, Scale::Renma};

struct ScaleInfo {
    Scale scale;
    Literal name;              // menu button and explanation caption
    Literal reportTitle;       // title on the band reports
    Literal menuButton;        // control on the main menu
    Literal explanationScreen; // trait explanation
    Literal scoreLabel;        // score label on the profile
    Literal lowReport;
    Literal highReport;
    // The module-level total in mjBunseki that holds this scale's score. A name
    // for readers of the module; mjBunseki itself keeps the totals by scale.
    Literal totalName;
};

const ScaleInfo &scaleInfo(Scale scale);

// The canonical order.
const std::array<Scale, scaleCount> &allScales();

// 1-based position in the canonical order (item k of a page feeds scale k).
int scaleNumber(Scale scale);
Scale scaleAt(int number);

enum class Band { Low, Middle, High };

Band bandOf(int total);

// One total per scale, in the canonical order.
using Totals = std::array<int, scaleCount>;

// Caption of a band on the report screens; empty for Middle, which has none.
std::string_view bandCaption(Band band);

} // namespace velmo

// The totals of the last completed test. They outlive every screen and start at 0.
namespace mjBunseki
{
extern std::int16_t intIyoku;
extern std::int16_t intKakusin;
extern std::int16_t intBinkan;
extern std::int16_t intKintyou;
extern std::int16_t intSinrai;
extern std::int16_t intSekinin;
extern std::int16_t intRenma;

std::int16_t total(velmo::Scale scale);
void setTotal(velmo::Scale scale, std::int16_t value);
void resetTotals();
void setTotals(const velmo::Totals &totals);
} // namespace mjBunseki
