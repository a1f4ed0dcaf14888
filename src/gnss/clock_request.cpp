// The user's request to set the computer clock from GNSS time, and acting on it. A click arms
// the request and puts a border on the clicked label; the border stays while the request is
// pending and goes when the clock was set or the request was refused.
#include <QPointer>

#include "app/clock_refusal_text.h"
#include "app/frmMain.h"
#include "config/message_boxes.h"
#include "app/window_texts.h"
#include "gnss/clock_record.h"
#include "gnss/nav_messages.h"
#include "gnss/receiver_time_check.h"
#include "gnss/system_clock.h"

namespace qtx {

void frmMain::UTC_Click() {
  state.SetClockRequested = kSet;
  // The desktop may ask the user once for the first set after a click, never for later ones.
  clockNextCallInteractive = true;
  SetBorder(UTC, 1);
}

void frmMain::Label13_Click() {
  state.SetClockRequested = kSet;
  clockNextCallInteractive = true;
  SetBorder(Label13, 1);
}

void frmMain::SetClockFromNavPvt() {
  // One call at a time: while the desktop asks the user, later solutions pass unused.
  if (clockCallInFlight || platform.clock == nullptr) return;
  const auto pvt = DecodeNavPvt(UbxPayload());
  if (!pvt) return;
  const SystemTime record = SystemTimeFromNavPvt(*pvt);
  // A record the clock cannot take (a whole second of milliseconds) waits for the next message.
  if (!SystemTimeInRange(record)) return;
  if (!ReceiverTimePlausible(record, BuildDate())) {
    WithdrawClockRequest({ClockOutcome::ImplausibleTime, ReceiverDateText(record).toStdString()});
    return;
  }
  const bool interactive = clockNextCallInteractive;
  clockCallInFlight = true;
  // The answer may come after the window is gone (a prompt still open at shut-down).
  const QPointer<frmMain> self(this);
  platform.clock->SetSystemTime(record, interactive, [self](const ClockAnswer& answer) {
    if (self) self->ClockAnswered(answer);
  });
}

void frmMain::ClockAnswered(const ClockAnswer& answer) {
  clockCallInFlight = false;
  if (answer.outcome != ClockOutcome::Set) {
    WithdrawClockRequest(answer);
    return;
  }
  clockNextCallInteractive = false;
  SetBorder(Label13, 0);
  SetBorder(UTC, 0);
}

void frmMain::WithdrawClockRequest(const ClockAnswer& answer) {
  state.SetClockRequested = kClear;
  clockNextCallInteractive = true;
  SetBorder(Label13, 0);
  SetBorder(UTC, 0);
  // Told once: the request is withdrawn before the box opens, so no later message asks again.
  platform.messages->ShowInformation(this, QString::fromUtf8(texts::kClockRefusedTitle),
                                     ClockRefusalText(answer));
}

}  // namespace qtx
