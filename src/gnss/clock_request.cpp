// The user's request to set the computer clock from GNSS time, and acting on it.
#include "app/frmMain.h"
#include "gnss/clock_record.h"
#include "gnss/nav_messages.h"
#include "gnss/system_clock.h"

namespace qtx {

void frmMain::UTC_Click() {
  state.SetClockRequested = kSet;
  SetBorder(UTC, 1);
}

void frmMain::Label13_Click() {
  state.SetClockRequested = kSet;
  SetBorder(Label13, 1);
}

void frmMain::SetClockFromNavPvt() {
  const auto pvt = DecodeNavPvt(UbxPayload());
  if (!pvt) return;
  // The borders go as soon as a qualifying message arrives, whether the clock takes it or not.
  SetBorder(Label13, 0);
  SetBorder(UTC, 0);
  const SystemTime record = SystemTimeFromNavPvt(*pvt);
  // A refused record is retried by the next qualifying message; nothing is reported.
  if (platform.clock != nullptr) static_cast<void>(platform.clock->SetSystemTime(record));
}

}  // namespace qtx
