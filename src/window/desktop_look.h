// What the window needs from the desktop before it is built: the pictures built into the
// program and stand-ins for the designed fonts, which Linux desktops do not have.
#pragma once

#include <QIcon>

namespace qtx {

// Registers the built-in pictures and the font stand-ins; the second and later calls do nothing.
void PrepareDesktopLook();

// The program's icon at every size it is drawn in.
QIcon ApplicationIcon();

}  // namespace qtx
