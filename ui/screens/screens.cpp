#include "screens.h"

#include "registry.h"

namespace velmo::screens
{

void defineAll(ui::ScreenRegistry &)
{
    // The screen families register here as their designs are written.
}

} // namespace velmo::screens
