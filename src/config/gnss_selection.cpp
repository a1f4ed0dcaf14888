// The GNSS constellation boxes with their exclusion rules, and the dynamic model.
#include "app/frmMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <optional>
#include <vector>

#include "config/dynamic_model.h"
#include "config/feature_report.h"
#include "config/firmware_version.h"

namespace qtx {

namespace {

// Constellation mask bits: bit n is the system whose UBX GNSS identifier is n.
constexpr uint8_t kMaskGps = 0x01;
constexpr uint8_t kMaskSbas = 0x02;
constexpr uint8_t kMaskGalileo = 0x04;
constexpr uint8_t kMaskBeiDou = 0x08;
constexpr uint8_t kMaskGlonass = 0x40;


}  // namespace

bool frmMain::PrimaryGnssInUse() const {
  return Value(GNSS_GPS) + Value(GNSS_SBAS) + Value(GNSS_Galileo) > 0;
}

// GLONASS and BeiDou may be selected together only without GPS, SBAS and Galileo.
void frmMain::ApplyPrimaryGnssRules() {
  if (!PrimaryGnssInUse()) {
    GNSS_BeiDou->setEnabled(true);
    GNSS_GLONASS->setEnabled(true);
  } else {
    if (Value(GNSS_GLONASS) == 1) {
      SetValue(GNSS_BeiDou, 0);
      GNSS_BeiDou->setEnabled(false);
    }
    if (Value(GNSS_BeiDou) == 1) {
      SetValue(GNSS_GLONASS, 0);
      GNSS_GLONASS->setEnabled(false);
    }
  }
  SendGnssSelection();
}

// The handling of BeiDou and of GLONASS, each with the other one as partner.
void frmMain::ApplyPairedGnssRules(QCheckBox* box, QCheckBox* partner) {
  if (Value(box) == 1) {
    if (PrimaryGnssInUse()) {
      SetValue(partner, 0);
      partner->setEnabled(false);
    }
    if (Value(partner) == 1) {
      SetValue(GNSS_GPS, 0);
      SetValue(GNSS_SBAS, 0);
      SetValue(GNSS_Galileo, 0);
      GNSS_GPS->setEnabled(false);
      GNSS_SBAS->setEnabled(false);
      GNSS_Galileo->setEnabled(false);
    }
  } else {
    GNSS_GPS->setEnabled(true);
    GNSS_SBAS->setEnabled(true);
    GNSS_Galileo->setEnabled(true);
    partner->setEnabled(true);
  }
  SendGnssSelection();
}

void frmMain::GNSS_GPS_Click() { ApplyPrimaryGnssRules(); }
void frmMain::GNSS_SBAS_Click() { ApplyPrimaryGnssRules(); }
void frmMain::GNSS_Galileo_Click() { ApplyPrimaryGnssRules(); }
void frmMain::GNSS_BeiDou_Click() { ApplyPairedGnssRules(GNSS_BeiDou, GNSS_GLONASS); }
void frmMain::GNSS_GLONASS_Click() { ApplyPairedGnssRules(GNSS_GLONASS, GNSS_BeiDou); }

// Firmware before 1.7 has neither setting, so no command may reach it, whatever the boxes do.
bool frmMain::GnssSettingsOnDevice() const {
  return state.DeviceReady() && state.FirmwareAtLeast(kGnssFirmwareMinor);
}

void frmMain::SendGnssSelection() {
  if (!GnssSettingsOnDevice()) return;
  uint8_t mask = 0;
  if (Value(GNSS_GPS) == 1) mask |= kMaskGps;
  if (Value(GNSS_SBAS) == 1) mask |= kMaskSbas;
  if (Value(GNSS_Galileo) == 1) mask |= kMaskGalileo;
  if (Value(GNSS_BeiDou) == 1) mask |= kMaskBeiDou;
  if (Value(GNSS_GLONASS) == 1) mask |= kMaskGlonass;
  const std::optional<std::vector<uint8_t>> report = BuildOneByteCommand(
      state.Capabilities.FeatureReportLength, CommandCode::GnssSelection, mask);
  // A device whose feature report cannot hold the command is left alone.
  if (!report) return;
  state.GnssMask = (*report)[kCommandHeaderBytes];
  SendFeatureReport(*report);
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
