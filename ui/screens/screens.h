#pragma once

namespace velmo::ui
{
class ScreenRegistry;
}

namespace velmo::screens
{

// Defines every screen of the application in the registry.
void defineAll(ui::ScreenRegistry &registry);

} // namespace velmo::screens
