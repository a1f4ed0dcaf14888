// The built-in pictures and the stand-ins for the designed fonts, prepared once per program.
#include "desktop_look.h"

#include "accessible_roles.h"

#include <QFont>
#include <QStringList>

// The pictures live in a static library, so nothing would pull them into the program
// unless their registration is referenced. Q_INIT_RESOURCE declares the registration function
// in the enclosing namespace, so it is called from the global one.
static void RegisterBuiltInPictures() { Q_INIT_RESOURCE(resources); }

namespace qtx {

namespace {

// Metric-close stand-ins first, so captions keep the widths they were designed for; DejaVu
// Sans, which is wider, only where none of them is installed.
void SubstituteDesignFonts() {
  const QStringList standIns{QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                             QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")};
  for (const char* designed : {"Microsoft Sans Serif", "MS Sans Serif", "Small Fonts"}) {
    QFont::insertSubstitutions(QString::fromLatin1(designed), standIns);
  }
}

}  // namespace

void PrepareDesktopLook() {
  static const bool prepared = [] {
    RegisterBuiltInPictures();
    InstallAccessibleRoles();
    SubstituteDesignFonts();
    return true;
  }();
  (void)prepared;
}

QIcon ApplicationIcon() {
  PrepareDesktopLook();
  QIcon icon;
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    icon.addFile(QStringLiteral(":/icons/qtx-gpsdo-%1.png").arg(size), QSize(size, size));
  }
  return icon;
}

}  // namespace qtx
