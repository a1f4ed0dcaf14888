// The dark desktop theme of the demo and the screenshots.
#include "dark_palette.h"

#include <QColor>

namespace qtx {

// Builds a palette from a default one, overriding the roles named here; roles left out keep the
// default's colours.
QPalette DarkDesktopPalette() {
  QPalette palette;
  const QColor window(45, 45, 48), base(30, 30, 30), text(230, 230, 230);
  palette.setColor(QPalette::Window, window);
  palette.setColor(QPalette::Button, window);
  palette.setColor(QPalette::Base, base);
  palette.setColor(QPalette::AlternateBase, window);
  for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
    palette.setColor(role, text);
    // The call above without a group sets the role for every colour group, so the greyed Disabled
    // colour has to come after it or be overwritten.
    palette.setColor(QPalette::Disabled, role, QColor(130, 130, 130));
  }
  palette.setColor(QPalette::ToolTipBase, base);
  palette.setColor(QPalette::ToolTipText, text);
  palette.setColor(QPalette::Highlight, QColor(42, 130, 218));
  palette.setColor(QPalette::HighlightedText, Qt::white);
  return palette;
}

}  // namespace qtx
