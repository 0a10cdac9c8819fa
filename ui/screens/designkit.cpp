// Pictures placed at their own size.

#include "designkit.h"

#include "pictures.h"

#include <cstring>
#include <stdexcept>

namespace velmo::screens
{

// Takes the first row of the picture table whose screen and control both match, and turns its
// pixel size into twips: at 15 twips a pixel, a picture 100 pixels wide becomes 1500.
ui::ControlDesign pictureControl(const char *screen, const char *control, int left, int top)
{
    // A picture's pixels are counted at 96 dpi.
    constexpr int twipsPerPixel = ui::twipsPerInch / 96;
    for (const PictureUse &use : pictureUses())
        if (std::strcmp(use.screen, screen) == 0 && std::strcmp(use.control, control) == 0)
            return {.kind = ui::ControlKind::Image,
                    .name = control,
                    .left = left,
                    .top = top,
                    .width = use.width * twipsPerPixel,
                    .height = use.height * twipsPerPixel,
                    .picture = use.resource};
    // Reached when no row matched, so a picture missing from the table stops the design instead of
    // leaving an empty image.
    throw std::logic_error(std::string("no picture for ") + screen + "." + control);
}

} // namespace velmo::screens
