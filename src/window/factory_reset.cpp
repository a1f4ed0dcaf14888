// The factory reset: the defaults put into the controls, whose handling sends them.
#include "frmMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <array>

#include "window_texts.h"
#include "config/dynamic_model.h"
#include "config/factory_defaults.h"
#include "config/firmware_version.h"
#include "config/message_boxes.h"
#include "device/device_family.h"
#include "device/sleeper.h"

namespace qtx {

bool frmMain::ConfirmFactoryReset() {
  const char* model = family::ModelName(state.DeviceAttributes.ProductID);
  const QString question = QString::fromUtf8(IsSingleOutputModel()
                                                 ? texts::kFactoryResetQuestionSingleOutput
                                                 : texts::kFactoryResetQuestion)
                               .arg(QString::fromLatin1(model != nullptr ? model : "device"),
                                    SerNo->currentText());
  return platform.messages->Confirm(this, QString::fromUtf8(texts::kFactoryResetTitle), question,
                                    QString::fromUtf8(texts::kFactoryResetAccept));
}

void frmMain::Factory_Click() {
  // Nothing is changed, in the window or on the device, unless the user confirms.
  if (!ConfirmFactoryReset()) return;
  SetValue(OUT1EN, 1);
  Out1Freq->setText(QString::fromLatin1(kFactoryFrequencyText));
  Out2Freq->setText(QString::fromLatin1(kFactoryFrequencyText));
  SetValue(FLL, 0);
  SetValue(PPS, 0);
  SetValue(NMEA, 0);

  if (state.FirmwareAtLeast(kLowPowerFirmwareMinor)) {
    SetValue(Out1power, 0);
    SetValue(Out2power, 0);
    Out1power_Click();
    platform.sleeper->Sleep(kFactoryCommandPauseMs);
    Out2power_Click();
    platform.sleeper->Sleep(kFactoryCommandPauseMs);
  }

  FindFreq_Click();
  platform.sleeper->Sleep(kFactoryCommandPauseMs);
  FindFreq2_Click();
  platform.sleeper->Sleep(kFactoryCommandPauseMs);
  FLL_Click();
  platform.sleeper->Sleep(kFactoryCommandPauseMs);
  PPS_Click();
  platform.sleeper->Sleep(kFactoryCommandPauseMs);
  NMEA_Click();

  if (Out1Freq->isEnabled()) FocusWithCaretAtEnd(Out1Freq);

  if (state.FirmwareAtLeast(kGnssFirmwareMinor)) {
    SetGnssBoxes(kFactoryGnssMask);
    // After a failed configuration read the list is empty and has no stationary entry to pick.
    if (dynmodel->count() == 0) FillDynamicModelList();
    ListSelect(dynmodel, kStationaryEntry);
    SendGnssSelection();
    platform.sleeper->Sleep(kFactoryCommandPauseMs);
    dynmodel_Click();
  }
}

}  // namespace qtx
