// The user's request to set the computer clock from GNSS time, and acting on it. A click arms
// the request and puts a border on the clicked label; the border stays for as long as the
// request holds (every valid solution sets the clock again), and goes when a second click
// withdraws it or the clock refused.
#include <QLabel>
#include <QPointer>

#include "clock_refusal_text.h"
#include "frmMain.h"
#include "window_texts.h"
#include "config/message_boxes.h"
#include "gnss/clock_record.h"
#include "gnss/nav_messages.h"
#include "gnss/receiver_time_check.h"
#include "gnss/system_clock.h"

namespace qtx {

void frmMain::UTC_Click() { ToggleClockRequest(UTC); }

void frmMain::Label13_Click() { ToggleClockRequest(Label13); }

void frmMain::ToggleClockRequest(QLabel* clicked) {
  const bool requested = state.SetClockRequested != kSet;
  state.SetClockRequested = requested ? kSet : kClear;
  // The desktop may ask the user once for the first set after a click, never for later ones.
  clockNextCallInteractive = true;
  SetBorder(clicked, requested ? 1 : 0);
  if (!requested) SetBorder(clicked == UTC ? Label13 : UTC, 0);
  ShowClockRequestTips();
}

void frmMain::ShowClockRequestTips() {
  const QString tip = QString::fromUtf8(state.SetClockRequested == kSet ? texts::kClockRequestHeldTip
                                                                        : texts::kClockRequestTip);
  for (QLabel* label : {UTC, Label13}) label->setToolTip(tip);
}

void frmMain::SetClockFromNavPvt(const NavPvt& pvt) {
  // One call at a time: while the desktop asks the user, later solutions pass unused.
  if (clockCallInFlight || platform.clock == nullptr) return;
  const SystemTime record = SystemTimeFromNavPvt(pvt);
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
  // Withdrawn by the user while the call was under way: nothing more to tell.
  if (state.SetClockRequested != kSet) return;
  if (answer.outcome != ClockOutcome::Set) {
    WithdrawClockRequest(answer);
    return;
  }
  clockNextCallInteractive = false;
}

void frmMain::WithdrawClockRequest(const ClockAnswer& answer) {
  state.SetClockRequested = kClear;
  clockNextCallInteractive = true;
  SetBorder(Label13, 0);
  SetBorder(UTC, 0);
  ShowClockRequestTips();
  // Told once: the request is withdrawn before the box opens, so no later message asks again.
  platform.messages->ShowInformation(this, QString::fromUtf8(texts::kClockRefusedTitle),
                                     ClockRefusalText(answer));
}

}  // namespace qtx
