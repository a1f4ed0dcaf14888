// The window itself: its controls as designed, the control-toolkit behaviour the procedures
// rely on, and the routing of widget events to the handlers.
#include "frmMain.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSignalBlocker>
#include <QShortcut>
#include <QTimer>
#include <cmath>

#include "attached_readers.h"
#include "desktop_look.h"
#include "focus_frame_label.h"
#include "history_desk.h"
#include "history_texts.h"
#include "satellite_chart_view.h"
#include "window_dimensions.h"
#include "window_texts.h"
#include "device/device_family.h"
#include "device/hid_platform.h"
#include "diag/url_opener.h"

namespace qtx {

namespace {

// Screen coordinates of the design are in twips, 1440 to the inch, so the factor is 1440 divided
// by the logical dpi: 96 dpi gives 15 twips per pixel, 144 dpi gives 10. With no screen, 96 dpi is
// assumed, and a dpi of zero or less gives 15, so Px never divides by zero.
double ScreenTwipsPerPixel() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double dpi = screen != nullptr ? screen->logicalDotsPerInchX() : 96.0;
  return dpi > 0 ? 1440.0 / dpi : 15.0;
}

// The size is a fraction of a point, hence setPointSizeF: 9.75 points are 13 pixels at 96 dpi, and
// 13.5 points are 18.
QFont DesignFont(const char* family, double points) {
  QFont font(QString::fromLatin1(family));
  font.setPointSizeF(points);
  // Where the designed family is missing the platform's sans-serif stands in at the same size.
  font.setStyleHint(QFont::SansSerif);
  return font;
}

}  // namespace

// The members are initialised in the order the class declares them, and attachedReaders takes
// *histories, so histories must stay declared before it. Destruction runs the other way round: the
// readers go while the histories still exist. Building the window neither shows it nor starts its
// timers.
frmMain::frmMain(const Platform& platform, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      platform(platform),
      twipsPerPixel(ScreenTwipsPerPixel()),
      histories(std::make_unique<HistoryDesk>(platform.files, platform.messages)),
      attachedReaders(std::make_unique<AttachedReaders>(platform.hid, *histories)) {
  // The designed fonts' stand-ins and the logo must be in place before any control is made.
  PrepareDesktopLook();
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(QString::fromUtf8(texts::kWindowCaption));
  setFont(DesignFont("Microsoft Sans Serif", 9.75));
  // The designed size includes a fixed single border and the caption bar.
  setFixedSize(Px(dimensions::kWindowWidth - 90), Px(dimensions::kWindowHeight - 90 - 345));
  CreateControls();
}

// The empty handler replaces the one the window registered, so a browser failure reported after
// the window is gone does not call into a destroyed object.
frmMain::~frmMain() {
  if (platform.browser != nullptr) platform.browser->SetLaterFailureHandler({});
}

// Rounds to the nearest pixel, halves away from zero: at 10 twips per pixel 345 becomes 34.5 and
// so 35. Position and size are rounded separately, so at factors that do not divide evenly, edges
// that touch in twips may lie a pixel apart.
int frmMain::Px(double twips) const { return static_cast<int>(std::lround(twips / twipsPerPixel)); }

// Takes twips relative to the parent. At 15 twips per pixel the Status label's 1815, 2595, 3375,
// 270 becomes 121, 173, 225, 18 in pixels.
void frmMain::Place(QWidget* widget, int x, int y, int w, int h) {
  widget->setGeometry(Px(x), Px(y), Px(w), Px(h));
}

// Builds the controls as children of the window, which deletes them with itself. The local helpers
// take the member pointer by reference and fill it in. Handlers are connected after a control's
// starting values are set, so building the window runs none of them. Code that reaches across
// controls comes last, when the pointers it uses are set.
void frmMain::CreateControls() {
  auto checkBox = [this](QCheckBox*& box, const char* name, const char* caption, const char* tip,
                         bool enabled, int x, int y, int w, int h, void (frmMain::*click)()) {
    box = new QCheckBox(QString::fromUtf8(caption), this);
    box->setObjectName(QString::fromLatin1(name));
    box->setToolTip(QString::fromUtf8(tip));
    box->setEnabled(enabled);
    Place(box, x, y, w, h);
    // toggled fires for every change of value, from the user or the program, also while
    // disabled, and not for an assignment of the value it already has.
    connect(box, &QCheckBox::toggled, this, [this, click] { (this->*click)(); });
  };
  // A label that the keyboard must reach becomes a FocusFrameLabel; the others stay ordinary
  // labels and work with the mouse at most.
  auto label = [this](QLabel*& l, const char* name, const char* caption, const char* tip, int x,
                      int y, int w, int h, bool keyboardReachable = false) {
    l = keyboardReachable ? new FocusFrameLabel(this) : new QLabel(this);
    l->setText(QString::fromUtf8(caption));
    l->setObjectName(QString::fromLatin1(name));
    // Plain text keeps characters such as < in a caption literal, and it is the format
    // FocusFrameLabel requires for painting from its kept layout; with another format it falls
    // back to QLabel's painting.
    l->setTextFormat(Qt::PlainText);
    l->setToolTip(QString::fromUtf8(tip));
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Place(l, x, y, w, h);
  };
  // The list starts empty and disabled; filling and enabling it is left to the code that knows the
  // device.
  auto list = [this](QComboBox*& combo, const char* name, const char* tip, int x, int y, int w,
                     int h, void (frmMain::*click)()) {
    combo = new QComboBox(this);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setToolTip(QString::fromUtf8(tip));
    combo->setEditable(false);
    combo->setEnabled(false);
    Place(combo, x, y, w, h);
    // Only a change of selection runs the handling; refills happen with signals blocked.
    connect(combo, &QComboBox::currentIndexChanged, this, [this, click] { (this->*click)(); });
  };
  auto textBox = [this](QLineEdit*& box, const char* name, int x, int y, int w, int h) {
    // This is only the designed text. It goes in before WatchFrequencyBoxes connects anything, and
    // RevertFrequencyBox does not treat it as a device value, because it returns early until
    // settings are loaded.
    box = new QLineEdit(QStringLiteral("1000000000"), this);
    box->setObjectName(QString::fromLatin1(name));
    // The limit holds for typing only: a frequency the program shows may be longer.
    box->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral(".{0,%1}").arg(dimensions::kTextBoxMaxLength)), box));
    box->setAlignment(Qt::AlignCenter);
    box->setFont(DesignFont("Microsoft Sans Serif", 13.5));
    Place(box, x, y, w, h);
  };
  auto button = [this](QPushButton*& b, const char* name, const char* caption, const char* tip,
                       int x, int y, int w, int h, void (frmMain::*click)()) {
    b = new QPushButton(QString::fromUtf8(caption), this);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(QString::fromUtf8(tip));
    b->setAutoDefault(false);
    Place(b, x, y, w, h);
    connect(b, &QPushButton::clicked, this, [this, click] { (this->*click)(); });
  };

  // The order of these calls is also the stacking order of the controls, so moving one can change
  // which of two overlapping controls is drawn on top and gets the mouse.
  checkBox(NMEA, "NMEA", "NMEA", texts::kNmeaTooltip, false, 4800, 3255, 990, 270,
           &frmMain::NMEA_Click);
  list(dynmodel, "dynmodel", "Satellite receiver dynamic model", 1815, 7500, 2000, 360,
       &frmMain::dynmodel_Click);
  // The five satellite system boxes stand 315 twips apart, 21 pixels at 96 dpi. They begin at x
  // 5940, just right of the chart, which ends at 200 + 5580 = 5780.
  checkBox(GNSS_GPS, "GNSS_GPS", "GPS", "GPS satellite system", true, 5940, 5775, 1500, 240,
           &frmMain::GNSS_GPS_Click);
  checkBox(GNSS_SBAS, "GNSS_SBAS", "SBAS", "SBAS satellite system", true, 5940, 6090, 1500, 240,
           &frmMain::GNSS_SBAS_Click);
  checkBox(GNSS_Galileo, "GNSS_Galileo", "Galileo", "Galileo satellite system", true, 5940, 6405,
           1500, 240, &frmMain::GNSS_Galileo_Click);
  checkBox(GNSS_BeiDou, "GNSS_BeiDou", "BeiDou", "BeiDou satellite system", true, 5940, 6720, 1500,
           240, &frmMain::GNSS_BeiDou_Click);
  checkBox(GNSS_GLONASS, "GNSS_GLONASS", "GLONASS", "GLONASS satellite system", true, 5940, 7035,
           1500, 240, &frmMain::GNSS_GLONASS_Click);
  checkBox(Out2power, "Out2power", "Low power", "Reduce OUT2 power to +1dBm", false, 4800, 4200,
           1400, 270, &frmMain::Out2power_Click);
  checkBox(Out1power, "Out1power", "Low power", "Reduce OUT1 power to +1dBm", false, 4800, 3570,
           1400, 270, &frmMain::Out1power_Click);
  checkBox(PPS, "PPS", "1PPS", "1PPS output aligned to UTC second", false, 4800, 2940, 990, 270,
           &frmMain::PPS_Click);
  checkBox(FLL, "FLL", "FLL", "FLL enables better ADEV but lowers absolute precision", false, 200,
           5250, 1935, 270, &frmMain::FLL_Click);
  textBox(Out2Freq, "Out2Freq", 900, 4095, 2300, 480);
  button(FindFreq2, "FindFreq2", "Set", "", 3650, 4095, 1000, 480, &frmMain::FindFreq2_Click);
  list(SerNo, "SerNo", "", 1815, 935, 2700, 360, &frmMain::SerNo_Click);
  button(FindFreq, "FindFreq", "Set", "", 3650, 3120, 1000, 480, &frmMain::FindFreq_Click);
  textBox(Out1Freq, "Out1Freq", 900, 3120, 2300, 480);
  button(Factory, "Factory", "Factory reset", "", 2500, 8115, 2000, 420, &frmMain::Factory_Click);
  button(Diagnostics, "Diagnostics", "Diagnostics", "Show diagnostics and blink front lights", 200,
         8115, 2000, 420, &frmMain::Diagnostics_Click);
  // OUT1EN is designed ticked; set before connecting so the design value runs no handling.
  OUT1EN = new QCheckBox(QStringLiteral("Outputs enabled"), this);
  OUT1EN->setObjectName(QStringLiteral("OUT1EN"));
  OUT1EN->setChecked(true);
  OUT1EN->setEnabled(false);
  Place(OUT1EN, 200, 4755, 1935, 270);
  connect(OUT1EN, &QCheckBox::toggled, this, [this] { OUT1EN_Click(); });

  // The timer is only set up here, not started, so no tick can run against a half-built window.
  // The same holds for SettingsWatch below.
  Timer = new QTimer(this);
  Timer->setObjectName(QStringLiteral("Timer"));
  Timer->setInterval(100);
  connect(Timer, &QTimer::timeout, this, [this] { Timer_Timer(); });

  SettingsWatch = new QTimer(this);
  SettingsWatch->setObjectName(QStringLiteral("SettingsWatch"));
  SettingsWatch->setInterval(kSettingsWatchIntervalMs);
  connect(SettingsWatch, &QTimer::timeout, this, [this] { SettingsWatch_Timer(); });

  PicSat = new SatelliteChartView(Sat, CNoLine, Sat_average, twipsPerPixel, this);
  PicSat->setObjectName(QStringLiteral("PicSat"));
  PicSat->setToolTip(QString::fromUtf8(texts::kChartTooltip) + QLatin1Char('\n') +
                    QString::fromUtf8(texts::kClickForHistory));
  // The filter sees the chart's mouse releases and tooltip requests before the chart does;
  // eventFilter turns them into a click or a bar's tip.
  PicSat->installEventFilter(this);
  PicSat->setFont(DesignFont("MS Sans Serif", 9.75));
  Place(PicSat, 200, 5775, 5580, 1500);

  Image1 = new FocusFrameLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  // Through QIcon so a high-density screen gets the logo's @2x picture.
  Image1->setPixmap(QIcon(QStringLiteral(":/images/logo.png")).pixmap(QSize(162, 50),
                                                                      devicePixelRatioF()));
  // The label is 2430 by 750 twips, exactly the picture's 162 by 50 at 15 twips per pixel. At any
  // other factor the picture must be stretched to fill the label.
  Image1->setScaledContents(true);
  Place(Image1, 4830, 600, 2430, 750);
  Image1->installEventFilter(this);

  label(dynmodel_label, "dynmodel_label", "Dynamic model", "", 195, 7560, 1500, 270);
  label(Label9, "Label9", "OUT2", "", 195, 4215, 600, 270);
  label(Label8, "Label8", "OUT1", "", 200, 3240, 600, 270);
  label(Label7, "Label7", "Hz", "", 3300, 4215, 390, 270);
  label(UTC, "UTC", "", texts::kClockRequestTip, 1815, 1800, 3435, 270,
        true);
  label(GPSposition, "GPSposition", "", "Click to open Google Maps", 1815, 2205, 3435, 270,
        true);
  GPSposition->setWordWrap(true);
  label(Status, "Status", texts::kStatusNoSignal, "", 1815, 2595, 3375, 270);
  {
    QPalette palette = Status->palette();
    palette.setColor(QPalette::Window, QColor(255, 128, 128));
    palette.setColor(QPalette::WindowText, QColor(0, 0, 0));
    Status->setPalette(palette);
    // The pink Window colour is painted only once the label fills its own background. SetOpaque
    // starts from the label's current palette, so the colour set above survives the call.
    SetOpaque(Status, true);
  }
  label(lblManuf, "lblManuf", "", "", 1815, 600, 3540, 270);
  label(lblProduct, "lblProduct", "", "", 1815, 210, 3645, 330);
  label(lblVersion, "lblVersion", "", "", 1815, 1395, 3435, 270);
  label(Label1, "Label1", "Hz", "", 3300, 3240, 390, 270);
  label(lblSerialNumber, "lblSerialNumber", "S/N", "", 1815, 1005, 3300, 270);
  label(Label6, "Label6", "Status", "", 200, 2595, 1395, 270);
  label(Label3, "Label3", "Serial number", "", 200, 1005, 1395, 270);
  label(Label4, "Label4", "Manufacturer", "", 200, 600, 1395, 270);
  label(Label5, "Label5", "Device", "", 200, 195, 1395, 270);
  label(Label2, "Label2", "Firmware", "", 200, 1395, 1395, 270);
  label(Label13, "Label13", "UTC", texts::kClockRequestTip, 200, 1800,
        1395, 270);
  label(Label12, "Label12", "GPS position", "Click to open in Google maps", 200, 2205, 1395, 270);
  // QLabel has no click signal, so these labels depend on eventFilter to recognise a click. A new
  // clickable label needs the filter as well as a case in ClickLabel.
  for (QLabel* clickable : {UTC, Label13, GPSposition, Label12}) {
    clickable->installEventFilter(this);
  }

  // Element 0 of the chart's control arrays, as designed; the layout at load replaces it.
  Sat[0] = RectShape{120, 120, 270, 690, Rgb{128, 128, 128}, Rgb{0, 0, 0}, true};
  CNoLine[0] = LineShape{0, 600, 3840, 600, Rgb{224, 224, 224}, true};
  Sat_average = RectShape{945, 210, 225, 1065, Rgb{255, 0, 0}, Rgb{0, 128, 0}, true};
  CNoLbl[0] = PicSat->CreateScaleCaption(QStringLiteral("20"));
  CNoLbl[0]->setGeometry(Px(3750), Px(120), Px(150), Px(150));
  CNoLbl[0]->show();

  // Ctrl+Q quits from the window and from its history windows, as closing the window does.
  auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
  quit->setContext(Qt::ApplicationShortcut);
  connect(quit, &QShortcut::activated, this, [this] {
    // Closing first runs closeEvent, and with it the shut-down sequence, while the event loop
    // still runs; quit then asks the loop to end.
    close();
    QCoreApplication::quit();
  });

  ArrangeKeyboardAccess();
  DescribeControlsForAssistiveTechnology();
  // Creates the revert timers. Until then EditOf(box).revert is null, and the focus handling,
  // RevertFrequencyBox and NoteDeviceFrequencies all use it unchecked, so this must come before
  // any load or focus event on the boxes.
  WatchFrequencyBoxes();
  WatchBrowserFailures();
}

// The event is accepted whatever cancel holds afterwards, so the shut-down sequence cannot keep
// the window open.
void frmMain::closeEvent(QCloseEvent* event) {
  int cancel = 0;
  Form_Unload(cancel);
  event->accept();
}

// The frequency boxes and the keyboard handling get the event first, and true from either ends it
// there. Mouse events are only observed: they go on to the widget even when they run a click. A
// double-click arrives as press, release, double-click, release; the first release runs the click,
// the double-click event sets doubleClicked, and the second release just clears it.
bool frmMain::eventFilter(QObject* watched, QEvent* event) {
  if (FilterFrequencyBoxEvent(watched, event)) return true;
  if (FilterKeyboardAndWheel(watched, event)) return true;
  if (event->type() == QEvent::MouseButtonDblClick) {
    if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) doubleClicked = watched;
  } else if (event->type() == QEvent::MouseButtonRelease) {
    auto* widget = qobject_cast<QWidget*>(watched);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // A label's double-click is one click: the release that ends it runs no second one.
    const bool endsDoubleClick = doubleClicked == watched && mouse->button() == Qt::LeftButton;
    if (endsDoubleClick) doubleClicked = nullptr;
    // The widget pressed also receives the release when the pointer has left it, so the position
    // is checked: dragging off a label before letting go cancels the click.
    if (!endsDoubleClick && widget != nullptr && widget->isEnabled() &&
        mouse->button() == Qt::LeftButton &&
        widget->rect().contains(mouse->position().toPoint())) {
      ClickLabel(watched);
    }
  } else if (event->type() == QEvent::ToolTip && watched == PicSat) {
    const auto* help = static_cast<QHelpEvent*>(event);
    // A bar names its satellite; elsewhere the chart's own tooltip shows.
    if (ShowSatelliteBarTip(help->pos(), help->globalPos())) return true;
  }
  return QWidget::eventFilter(watched, event);
}

// ----- Control-toolkit behaviour -----

int frmMain::Value(const QCheckBox* box) { return box->isChecked() ? 1 : 0; }

// Any value but 0 ticks the box, and Value then reads 1. A real change runs the box's handler
// before this call returns; setting the value it already has runs nothing.
void frmMain::SetValue(QCheckBox* box, int value) { box->setChecked(value != 0); }

// Without the blocker, emptying a list that has a selection would report a change to none and run
// the list's handler.
void frmMain::ListClear(QComboBox* list) {
  const QSignalBlocker blocker(list);
  list->clear();
}

// The selection is read before the item goes in and put back after: -1 for an empty list, so it
// stays unselected, or the same entry as before. The blocker lasts to the end of the function,
// covering both changes.
void frmMain::ListAddItem(QComboBox* list, const QString& text) {
  const int selected = list->currentIndex();
  const QSignalBlocker blocker(list);
  list->addItem(text);
  // Qt selects the first item added to an empty list; here a refilled list has no selection.
  list->setCurrentIndex(selected);
}

// Signals are not blocked here, so a change of selection runs the list's handler, also a change to
// -1, which selects nothing. Code that wants no handling must block the signals itself.
void frmMain::ListSelect(QComboBox* list, int index) { list->setCurrentIndex(index); }

void frmMain::SetCaption(QLabel* label, const QString& caption) { label->setText(caption); }

void frmMain::SetBorder(QLabel* label, int borderStyle) {
  label->setFrameStyle(borderStyle == 1 ? (QFrame::Box | QFrame::Plain) : QFrame::NoFrame);
  label->setLineWidth(1);
}

void frmMain::SetOpaque(QLabel* label, bool opaque) {
  label->setAutoFillBackground(opaque);
  // On its own fixed background the text is black; on the window's it follows the desktop.
  QPalette colours = label->palette();
  colours.setColor(QPalette::WindowText,
                   opaque ? QColor(0, 0, 0) : palette().color(QPalette::WindowText));
  label->setPalette(colours);
}

// Black text goes with the coloured background because a dark theme's light text would be hard to
// read on white. The Inactive group is set too, so the colour stays while another window is in
// front.
void frmMain::SetBackColor(QLineEdit* box, QColor color) {
  QPalette palette = box->palette();
  // The Disabled group stays the theme's: a disabled box must look disabled in every theme.
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::Base, color);
    palette.setColor(group, QPalette::Text, QColor(0, 0, 0));
  }
  box->setPalette(palette);
}

// The focus comes first, since taking it can move the caret or select the text; setting the caret
// afterwards drops any selection, so typing appends instead of replacing.
void frmMain::FocusWithCaretAtEnd(QLineEdit* box) {
  box->setFocus(Qt::OtherFocusReason);
  // Caret position 99 lies past the last of at most 15 characters: the end.
  box->setCursorPosition(box->text().size());
}

// Handlers run inside this call, even one that closes the window, so callers must expect state to
// have changed when it returns. The clock restarts afterwards, so the time spent on events does
// not count towards the next interval.
void frmMain::ProcessPendingWindowEvents() {
  QCoreApplication::processEvents();
  windowEventsTaken.start();
}

void frmMain::ProcessPendingWindowEventsBetweenBlocks() {
  constexpr qint64 kInputPollNs = 1'000'000;
  // The limit is 1,000,000 ns, one millisecond. After 0.4 ms only events already posted inside the
  // program are delivered; after 1.2 ms, or before any full pass has been made, everything is
  // taken.
  if (!windowEventsTaken.isValid() || windowEventsTaken.nsecsElapsed() >= kInputPollNs) {
    ProcessPendingWindowEvents();
  } else {
    QCoreApplication::sendPostedEvents();
  }
}

// ----- Shared helpers -----

void frmMain::CloseHandleField(Handle& handle) {
  // A field already closed leaves LastResult as it was, so closing twice is harmless. An open one
  // is marked closed even when Close fails, so the same handle is never closed again through this
  // field.
  if (handle == kClosedHandle) return;
  state.LastResult = platform.hid->Close(handle) ? 1 : 0;
  handle = kClosedHandle;
}

// Every handler's command report (config/feature_report.h) leaves here, on DeviceHandle.
void frmMain::SendFeatureReport(std::span<const uint8_t> report) {
  // Nothing is returned: a failed send shows only as 0 in LastResult, and the next send overwrites
  // it, so a caller sending several reports finds just the last outcome there.
  state.LastResult = platform.hid->SetFeature(state.DeviceHandle, report) ? 1 : 0;
}

// Goes by the product ID in the stored attributes alone. SetOutputFrequency relies on it to choose
// the OUT1 reports and to show the OUT1 value in the OUT2 box as well.
bool frmMain::IsSingleOutputModel() const {
  return state.DeviceAttributes.ProductID == family::kSingleOutputProductId;
}

}  // namespace qtx
