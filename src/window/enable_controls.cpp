// Switching the window between its no-device and device-ready looks.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <initializer_list>

#include "frmMain.h"
#include "satellite_chart_view.h"
#include "window_texts.h"
#include "config/firmware_version.h"

namespace qtx {

namespace {

void SetEnabled(std::initializer_list<QWidget*> widgets, bool enabled) {
  for (QWidget* widget : widgets) widget->setEnabled(enabled);
}

}  // namespace

void frmMain::EnableDeviceControls(Flag enabled) {
  // Any non-zero request counts as enabling, so a caller passing true is not mistaken.
  const Flag requested = enabled != kClear ? kSet : kClear;
  if (requested == state.LastEnableState) return;
  state.LastEnableState = requested;
  const bool on = requested == kSet;

  SetEnabled({Label1, Label2, Label3, Label4, Label5, Label6, Label7, Label8, Label9, Label12,
              Label13, lblProduct, lblManuf, UTC, GPSposition, OUT1EN, FLL, PPS, Out1Freq,
              FindFreq, Diagnostics, Factory, PicSat},
             on);
  Status->setVisible(on);
  Sat_average.visible = on;

  const auto gnssBoxes = GnssBoxes();
  if (FirmwareBefore(state.FirmwareMajor, state.FirmwareMinor, kGnssFirmwareMinor)) {
    dynmodel->setEnabled(false);
    ListClear(dynmodel);
    dynmodel_label->setEnabled(false);
    for (QCheckBox* box : gnssBoxes) box->setEnabled(false);
    // Clearing a ticked box runs its handling, which sends only with settings loaded.
    for (QCheckBox* box : gnssBoxes) SetValue(box, 0);
    // A cleared BeiDou or GLONASS box enables the others in its handling; this firmware has none.
    for (QCheckBox* box : gnssBoxes) box->setEnabled(false);
  } else {
    SetEnabled({dynmodel, dynmodel_label}, on);
    for (QCheckBox* box : gnssBoxes) box->setEnabled(on);
  }

  if (state.FirmwareAtLeast(kAntennaNmeaFirmwareMinor)) NMEA->setEnabled(on);

  if (FirmwareBefore(state.FirmwareMajor, state.FirmwareMinor, kLowPowerFirmwareMinor)) {
    SetEnabled({Out1power, Out2power}, false);
  } else {
    SetEnabled({Out1power, Out2power}, on);
  }

  if (!on) {
    // Without a device OUT2 has nothing to set either; loading enables it for two-output models.
    SetEnabled({Out2Freq, FindFreq2}, false);
    SetCaption(lblProduct, QString());
    SetCaption(lblManuf, QString());
    SetCaption(lblVersion, QString());
    SerNo->setVisible(false);
    SetCaption(lblSerialNumber, QString());
    SetCaption(UTC, QString());
    SetCaption(GPSposition, QString());
    SetCaption(Status, QString());
    Out1Freq->setText(QString());
    Out2Freq->setText(QString());
    Sat_average.height = 0;
    ListClear(dynmodel);
  }

  if (on) {
    // OUT1 in 1PPS or NMEA mode has no frequency and no low-power mode.
    if (Value(PPS) == 1) {
      SetEnabled({NMEA, Out1Freq, FindFreq}, false);
      Out1Freq->setText(QString::fromLatin1(texts::kOut1PpsText));
      SetValue(Out1power, 0);
      Out1power->setEnabled(false);
    }
    if (Value(NMEA) == 1) {
      SetEnabled({PPS, Out1Freq, FindFreq}, false);
      Out1Freq->setText(QString::fromLatin1(texts::kOut1NmeaText));
      SetValue(Out1power, 0);
      Out1power->setEnabled(false);
    }
    if (Value(PPS) == 0 && Value(NMEA) == 0) SetEnabled({Out1Freq, FindFreq}, true);
  }

  if (IsSingleOutputModel()) {
    SetEnabled({Out2Freq, FindFreq2, NMEA, Out2power, PPS}, false);
  }
  RefreshChart();
}

}  // namespace qtx
