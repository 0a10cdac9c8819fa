// Which picture each screen's image control shows, reports and explanations alike.

#include "pictures.h"

#include <array>

namespace
{

// Keeps one compile-time table that is read in two ways: whole, as a span, or by searching for one
// screen and control pair. The pair is the key, since "Image1" recurs across screens and
// frmKintyouHigh has two controls. Nothing changes the table at run time, so both functions are
// plain reads with no required call order.
constexpr std::array<PictureUse, 20> uses{{
    {"frmIyokuLow", "Image1", ":/pictures/report_iyoku_low.jpg", 107, 105, 96},
    {"frmIyokuHigh", "Image1", ":/pictures/report_iyoku_high.jpg", 112, 110, 96},
    {"frmKakusinHigh", "Image1", ":/pictures/report_kakusin_high.jpg", 110, 105, 96},
    {"frmBinkanLow", "Image1", ":/pictures/report_binkan_low.jpg", 100, 108, 96},
    {"frmBinkanHigh", "Image1", ":/pictures/report_binkan_high.jpg", 102, 107, 96},
    {"frmKintyouLow", "Image1", ":/pictures/report_kintyou_low.jpg", 101, 106, 96},
    {"frmKintyouHigh", "Image1", ":/pictures/report_kintyou_high.jpg", 107, 104, 96},
    // The calm, steady runner fits both the cool head and the fixed routine.
    {"frmKintyouHigh", "Image2", ":/pictures/report_steady_runner.jpg", 98, 110, 96},
    {"frmSinraiLow", "Image1", ":/pictures/report_sinrai_low.jpg", 100, 109, 96},
    {"frmSinraiHigh", "Image1", ":/pictures/report_sinrai_high.jpg", 112, 113, 96},
    {"frmSekininLow", "Image1", ":/pictures/report_sekinin_low.jpg", 108, 95, 96},
    {"frmSekininHigh", "Image1", ":/pictures/report_sekinin_high.jpg", 110, 100, 96},
    {"frmRenmaHigh", "Image1", ":/pictures/report_steady_runner.jpg", 98, 110, 96},
    {"frmIyoku", "Image1", ":/pictures/strip_iyoku.jpg", 435, 115, 72},
    {"frmKakusin", "Image1", ":/pictures/strip_kakusin.jpg", 433, 116, 72},
    {"frmBinkan", "Image1", ":/pictures/strip_binkan.jpg", 430, 108, 72},
    {"frmKintyou", "Image1", ":/pictures/strip_kintyou.jpg", 440, 110, 72},
    {"frmSinrai", "Image1", ":/pictures/strip_sinrai.jpg", 437, 110, 72},
    {"frmSekinin", "Image1", ":/pictures/strip_sekinin.jpg", 422, 117, 72},
    {"frmRenma", "Image1", ":/pictures/strip_renma.jpg", 427, 107, 72},
}};

} // namespace

std::span<const PictureUse> pictureUses()
{
    // The span points straight into the static table, so it stays valid for the life of the
    // program and copies nothing.
    return uses;
}

QString pictureResource(QStringView screen, QStringView control)
{
    // A linear search that stops at the first match, so a second row with the same pair would
    // never be found.
    for (const PictureUse &use : uses) {
        if (screen == QLatin1String(use.screen) && control == QLatin1String(use.control))
            return QString::fromLatin1(use.resource);
    }
    // frmKakusinLow and frmRenmaLow have no row, so asking for their "Image1" ends here.
    return {};
}
