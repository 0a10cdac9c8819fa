// The scale catalogue, the bands, and the seven module totals.

#include "scales.h"

#include <stdexcept>

namespace velmo
{
namespace
{

// Holds the fixed names of each scale, sorts totals into bands and stores the current totals in
// mjBunseki. The enum value ties these together: it indexes the catalogue and, through
// scaleNumber, a Totals array. Reads and writes by scale go through slot, which picks the matching
// named variable, so access by name and by scale sees the same value. Rows here must therefore
// stay in enum order.
constexpr std::array<ScaleInfo, scaleCount> catalogue{{
    {Scale::Iyoku, "意欲", "意欲", "cmdIyoku", "frmIyoku", "lblIyoku", "frmIyokuLow",
     "frmIyokuHigh", "intIyoku"},
    {Scale::Kakusin, "確信", "確信", "cmdKakusin", "frmKakusin", "lblKakusin", "frmKakusinLow",
     "frmKakusinHigh", "intKakusin"},
    // The menu button's odd spelling is the name the menu design uses.
    {Scale::Binkan, "敏感さ", "敏感", "cmdbinnkan", "frmBinkan", "lblBinkan", "frmBinkanLow",
     "frmBinkanHigh", "intBinkan"},
    {Scale::Kintyou, "緊張の制御", "緊張の制御", "cmdKintyou", "frmKintyou", "lblKintyou",
     "frmKintyouLow", "frmKintyouHigh", "intKintyou"},
    {Scale::Sinrai, "信頼", "信頼", "cmdSinrai", "frmSinrai", "lblSinrai", "frmSinraiLow",
     "frmSinraiHigh", "intSinrai"},
    {Scale::Sekinin, "個人的責任", "個人的責任", "cmdSekinin", "frmSekinin", "lblSekinin",
     "frmSekininLow", "frmSekininHigh", "intSekinin"},
    {Scale::Renma, "自己練磨", "自己練磨", "cmdRenma", "frmRenma", "lblRenma", "frmRenmaLow",
     "frmRenmaHigh", "intRenma"},
}};

} // namespace

const ScaleInfo &scaleInfo(Scale scale)
{
    // The row is found by position, not by its scale field; at() throws for a value outside the
    // enum.
    return catalogue.at(static_cast<std::size_t>(scale));
}

const std::array<Scale, scaleCount> &allScales()
{
    return canonicalOrder;
}

int scaleNumber(Scale scale)
{
    return static_cast<int>(scale) + 1;
}

Scale scaleAt(int number)
{
    // Checked before the subtraction, because number 0 would become a huge unsigned index.
    if (number < 1 || number > scaleCount)
        throw std::out_of_range("scale number out of range");
    return canonicalOrder[static_cast<std::size_t>(number - 1)];
}

Band bandOf(int total)
{
    // Both limits belong to Middle: 10 is Low, 11 and 24 are Middle, 25 is High. A total still at
    // its initial 0 counts as Low.
    if (total < 11)
        return Band::Low;
    if (total > 24)
        return Band::High;
    return Band::Middle;
}

std::string_view bandCaption(Band band)
{
    switch (band) {
    case Band::Low:
        return "低得点（5～10）";
    case Band::High:
        return "高得点（25～30）";
    case Band::Middle:
        break;
    }
    return {};
}

} // namespace velmo

namespace mjBunseki
{
std::int16_t intIyoku = 0;
std::int16_t intKakusin = 0;
std::int16_t intBinkan = 0;
std::int16_t intKintyou = 0;
std::int16_t intSinrai = 0;
std::int16_t intSekinin = 0;
std::int16_t intRenma = 0;

namespace
{
// Returns a reference so that total can read and setTotal can assign through one mapping. A new
// scale needs a case here, or it reaches the throw below.
std::int16_t &slot(velmo::Scale scale)
{
    using velmo::Scale;
    switch (scale) {
    case Scale::Iyoku:
        return intIyoku;
    case Scale::Kakusin:
        return intKakusin;
    case Scale::Binkan:
        return intBinkan;
    case Scale::Kintyou:
        return intKintyou;
    case Scale::Sinrai:
        return intSinrai;
    case Scale::Sekinin:
        return intSekinin;
    case Scale::Renma:
        return intRenma;
    }
    throw std::out_of_range("unknown scale");
}
} // namespace

std::int16_t total(velmo::Scale scale)
{
    return slot(scale);
}

void setTotal(velmo::Scale scale, std::int16_t value)
{
    slot(scale) = value;
}

void resetTotals()
{
    // The empty braces make a Totals of seven zeros.
    setTotals({});
}

void setTotals(const velmo::Totals &totals)
{
    // Totals starts at index 0 and scaleNumber at 1, hence the subtraction: Binkan is number 3 and
    // reads totals[2].
    for (velmo::Scale scale : velmo::allScales())
        slot(scale) = static_cast<std::int16_t>(totals[velmo::scaleNumber(scale) - 1]);
}
} // namespace mjBunseki
