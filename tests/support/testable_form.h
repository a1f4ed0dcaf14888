// The real window with its procedures and state opened up, so tests can drive and inspect them.
#pragma once

#include "attached_readers.h"
#include "frmMain.h"
#include "history_desk.h"

namespace qtx::testing {

class TestableForm : public frmMain {
 public:
  using frmMain::frmMain;

  AppState& MutableState() { return state; }
  HistoryDesk& Histories() { return *histories; }
  AttachedReaders& Readers() { return *attachedReaders; }
  QString OpenedSerialForTest() const { return OpenedSerial(); }
  QTimer* RevertTimerOf(const QLineEdit* box) { return EditOf(box).revert; }
  // A call to set the clock is still unanswered.
  bool ClockCallInFlight() const { return clockCallInFlight; }

  using frmMain::EnableDeviceControls;
  using frmMain::FlattenSatelliteBars;
  using frmMain::HandleUbxMessage;
  using frmMain::ListAddItem;
  using frmMain::ListClear;
  using frmMain::ListSelect;
  using frmMain::LoadDeviceSettings;
  using frmMain::ParseUbxByte;
  using frmMain::ReadHidCapabilities;
  using frmMain::SendGnssSelection;
  using frmMain::SetReceiverMessageRate;
  using frmMain::SetValue;
  using frmMain::UpdateSatelliteChart;
  using frmMain::UpdateUbxChecksum;
  using frmMain::SetClockFromNavPvt;
  using frmMain::ShowSatelliteBarTip;
  using frmMain::Value;
};

}  // namespace qtx::testing
