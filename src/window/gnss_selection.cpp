// The GNSS constellation boxes with their exclusion rules, and the dynamic model.
#include "frmMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSignalBlocker>
#include <QToolTip>
#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "window_texts.h"
#include "config/dynamic_model.h"
#include "config/feature_report.h"
#include "config/firmware_version.h"
#include "config/gnss_systems.h"

namespace qtx {

std::array<QCheckBox*, kGnssSystems.size()> frmMain::GnssBoxes() const {
  return {GNSS_GPS, GNSS_SBAS, GNSS_Galileo, GNSS_BeiDou, GNSS_GLONASS};
}

uint8_t frmMain::TickedGnssMask() const {
  uint8_t mask = 0;
  const auto boxes = GnssBoxes();
  for (std::size_t i = 0; i < kGnssSystems.size(); ++i) {
    if (Value(boxes[i]) == 1) mask = static_cast<uint8_t>(mask | kGnssSystems[i].bit);
  }
  return mask;
}

std::vector<QCheckBox*> frmMain::PrimaryGnssBoxes() const {
  std::vector<QCheckBox*> primary;
  const auto boxes = GnssBoxes();
  for (std::size_t i = 0; i < kGnssSystems.size(); ++i) {
    if ((kGnssSystems[i].bit & kPrimaryGnssBits) != 0) primary.push_back(boxes[i]);
  }
  return primary;
}

void frmMain::SetGnssBoxes(uint8_t mask) {
  const auto boxes = GnssBoxes();
  for (std::size_t i = 0; i < kGnssSystems.size(); ++i) {
    SetValue(boxes[i], (mask & kGnssSystems[i].bit) != 0 ? 1 : 0);
  }
}

bool frmMain::PrimaryGnssInUse() const { return (TickedGnssMask() & kPrimaryGnssBits) != 0; }

void frmMain::LockPairBesidePrimary() {
  if (Value(GNSS_GLONASS) == 1) {
    SetValue(GNSS_BeiDou, 0);
    GNSS_BeiDou->setEnabled(false);
  }
  if (Value(GNSS_BeiDou) == 1) {
    SetValue(GNSS_GLONASS, 0);
    GNSS_GLONASS->setEnabled(false);
  }
}

void frmMain::LockPrimaryBesidePair() {
  const std::vector<QCheckBox*> primary = PrimaryGnssBoxes();
  // Each clearing runs that box's handling, GPS first, so the boxes' order is the table's.
  for (QCheckBox* box : primary) SetValue(box, 0);
  for (QCheckBox* box : primary) box->setEnabled(false);
}

bool frmMain::KeepLastGnssSystem(QCheckBox* box) {
  // A load shows what the device reports, none included, and a device without the setting gets
  // its boxes cleared; only the user's untick of a box in use is held.
  if (Value(box) == 1 || TickedGnssMask() != 0 || !GnssSettingsOnDevice() || !box->isEnabled()) {
    return false;
  }
  {
    const QSignalBlocker quiet(box);
    box->setChecked(true);
  }
  QToolTip::showText(box->mapToGlobal(QPoint(0, box->height())),
                     QString::fromUtf8(texts::kLastGnssSystemStays), box);
  return true;
}

// GLONASS and BeiDou may be selected together only without GPS, SBAS and Galileo.
void frmMain::ApplyPrimaryGnssRules(QCheckBox* box) {
  if (KeepLastGnssSystem(box)) return;
  if (!PrimaryGnssInUse()) {
    GNSS_BeiDou->setEnabled(true);
    GNSS_GLONASS->setEnabled(true);
  } else {
    LockPairBesidePrimary();
  }
  SendGnssSelection();
}

// The handling of BeiDou and of GLONASS, each with the other one as partner.
void frmMain::ApplyPairedGnssRules(QCheckBox* box, QCheckBox* partner) {
  if (KeepLastGnssSystem(box)) return;
  if (Value(box) == 1) {
    if (PrimaryGnssInUse()) {
      SetValue(partner, 0);
      partner->setEnabled(false);
    }
    if (Value(partner) == 1) LockPrimaryBesidePair();
  } else {
    for (QCheckBox* box : PrimaryGnssBoxes()) box->setEnabled(true);
    partner->setEnabled(true);
  }
  SendGnssSelection();
}

void frmMain::GNSS_GPS_Click() { ApplyPrimaryGnssRules(GNSS_GPS); }
void frmMain::GNSS_SBAS_Click() { ApplyPrimaryGnssRules(GNSS_SBAS); }
void frmMain::GNSS_Galileo_Click() { ApplyPrimaryGnssRules(GNSS_Galileo); }
void frmMain::GNSS_BeiDou_Click() { ApplyPairedGnssRules(GNSS_BeiDou, GNSS_GLONASS); }
void frmMain::GNSS_GLONASS_Click() { ApplyPairedGnssRules(GNSS_GLONASS, GNSS_BeiDou); }

// Firmware before 1.7 has neither setting, so no command may reach it, whatever the boxes do.
bool frmMain::GnssSettingsOnDevice() const {
  return state.DeviceReady() && state.FirmwareAtLeast(kGnssFirmwareMinor);
}

void frmMain::SendGnssSelection() {
  if (!GnssSettingsOnDevice() || gnssSendHolds > 0) return;
  const std::optional<std::vector<uint8_t>> report = BuildOneByteCommand(
      state.Capabilities.FeatureReportLength, CommandCode::GnssSelection, TickedGnssMask());
  // A device whose feature report cannot hold the command is left alone.
  if (!report) return;
  state.GnssMask = (*report)[kCommandHeaderBytes];
  SendFeatureReport(*report);
}

void frmMain::FillDynamicModelList() {
  ListClear(dynmodel);
  for (const DynamicModelInfo& model : kDynamicModels) {
    ListAddItem(dynmodel, QString::fromLatin1(model.name));
  }
}

void frmMain::dynmodel_Click() {
  if (!GnssSettingsOnDevice()) return;
  const uint8_t code = DynamicModelCode(dynmodel->currentIndex());
  const std::optional<std::vector<uint8_t>> report = BuildOneByteCommand(
      state.Capabilities.FeatureReportLength, CommandCode::DynamicModel, code);
  if (!report) return;
  state.DynamicModelCode = (*report)[kCommandHeaderBytes];
  SendFeatureReport(*report);
}

}  // namespace qtx
