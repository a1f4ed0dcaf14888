#include "app/desktop_look.h"

#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QFont>
#include <QPalette>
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

// The chart's bars and scale captions are dark grey by design, so its face stays light on a
// dark desktop too; the rest of the window follows the desktop's palette.
void KeepChartFaceLight() {
  QApplication::setPalette(QPalette(QColor(240, 240, 240)), "qtx::SatelliteChartView");
}

// Qt forgets palettes set for a class whenever the application palette changes, as it does
// when the desktop switches between light and dark themes; this sets the chart's again.
class ChartFaceKeeper final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange && !busy) {
      busy = true;
      KeepChartFaceLight();
      busy = false;
    }
    return false;
  }

 private:
  bool busy = false;
};

}  // namespace

void PrepareDesktopLook() {
  static const bool prepared = [] {
    RegisterBuiltInPictures();
    SubstituteDesignFonts();
    KeepChartFaceLight();
    qApp->installEventFilter(new ChartFaceKeeper(qApp));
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
