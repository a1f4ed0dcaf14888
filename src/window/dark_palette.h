// A dark desktop theme, for looking at the windows as such a desktop shows them (the demo's
// --dark look and the screenshots).
#pragma once

#include <QPalette>

namespace qtx {

QPalette DarkDesktopPalette();

}  // namespace qtx
