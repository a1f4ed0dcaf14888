// Reaching every control from the keyboard in the order of the layout, and keeping the mouse
// wheel from sending commands through a list the user is merely scrolling past.
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWheelEvent>
#include <initializer_list>

#include "frmMain.h"
#include "satellite_chart_view.h"

namespace qtx {

namespace {

constexpr int kEnterKeyAscii = 13;

// The key as the text boxes' key handling takes it: 13 for Enter, else its first character.
int KeyAscii(const QKeyEvent& key) {
  if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) return kEnterKeyAscii;
  return key.text().isEmpty() ? 0 : key.text().at(0).unicode();
}

bool IsActivationKey(const QKeyEvent& key) {
  return key.key() == Qt::Key_Space || key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

}  // namespace

void frmMain::ArrangeKeyboardAccess() {
  // Top to bottom, left to right; the logo at the top right closes the cycle before the list.
  const std::initializer_list<QWidget*> chain = {
      SerNo,        UTC,         GPSposition,  Out1Freq,  FindFreq,    PPS,     NMEA,
      Out1power,    Out2Freq,    FindFreq2,    Out2power, OUT1EN,      FLL,     PicSat,
      GNSS_GPS,     GNSS_SBAS,   GNSS_Galileo, GNSS_BeiDou, GNSS_GLONASS, dynmodel,
      Diagnostics,  Factory,     Image1};
  QWidget* previous = nullptr;
  for (QWidget* widget : chain) {
    if (previous != nullptr) setTabOrder(previous, widget);
    previous = widget;
  }
  // A list takes the wheel only once it has the keyboard focus; see FilterKeyboardAndWheel.
  for (QComboBox* list : {SerNo, dynmodel}) {
    list->setFocusPolicy(Qt::StrongFocus);
    list->installEventFilter(this);
  }
  for (QLineEdit* box : {Out1Freq, Out2Freq}) box->installEventFilter(this);
  // The satellite chart opens the history from the keyboard as a click does.
  PicSat->setFocusPolicy(Qt::TabFocus);
}

bool frmMain::FilterKeyboardAndWheel(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Wheel && (watched == SerNo || watched == dynmodel)) {
    // Each change of either list reaches the device (a command, or reopening another device).
    return !static_cast<QWidget*>(watched)->hasFocus();
  }
  if (event->type() != QEvent::KeyPress) return false;
  const auto& key = static_cast<const QKeyEvent&>(*event);
  if (watched == Out1Freq || watched == Out2Freq) {
    const int code = KeyAscii(key);
    if (code != 0) {
      if (watched == Out1Freq) Out1Freq_KeyPress(code);
      else Out2Freq_KeyPress(code);
    }
    return false;  // the key always goes on to the text box
  }
  if ((watched == UTC || watched == GPSposition || watched == Image1 || watched == PicSat) &&
      IsActivationKey(key)) {
    if (!key.isAutoRepeat()) ClickLabel(watched);
    return true;
  }
  return false;
}

void frmMain::ClickLabel(QObject* watched) {
  if (watched == UTC) UTC_Click();
  else if (watched == Label13) Label13_Click();
  else if (watched == GPSposition) GPSposition_Click();
  else if (watched == Label12) Label12_Click();
  else if (watched == Image1) Image1_Click();
  else if (watched == PicSat) PicSat_Click();
}

}  // namespace qtx
