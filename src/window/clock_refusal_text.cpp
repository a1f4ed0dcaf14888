// The words that tell the user why the computer clock was not set.
#include "clock_refusal_text.h"

#include "window_texts.h"

namespace qtx {

namespace {

// Turns a clock refusal into the text shown to the user. ClockRefusalText picks a reason by
// outcome, Fill puts the answer's detail into it where the text has a %1, and the advice follows.
// ReceiverDateText formats a date that can serve as such a detail.
QString Fill(const char* text, const std::string& detail) {
  const QString base = QString::fromUtf8(text);
  if (!base.contains(QStringLiteral("%1"))) return base;
  return base.arg(detail.empty() ? QStringLiteral("no reason given") : QString::fromStdString(detail));
}

}  // namespace

QString ClockRefusalText(const ClockAnswer& answer) {
  // Stands for Failed, and for any outcome the switch does not give a reason of its own.
  const char* reason = texts::kClockFailed;
  switch (answer.outcome) {
    case ClockOutcome::AuthorizationRequired: reason = texts::kClockAuthorizationRequired; break;
    case ClockOutcome::NotAuthorized: reason = texts::kClockNotAuthorized; break;
    case ClockOutcome::AutomaticSyncEnabled: reason = texts::kClockAutomaticSync; break;
    case ClockOutcome::NoServiceNoRight: reason = texts::kClockNoServiceNoRight; break;
    case ClockOutcome::BusUnreachable: reason = texts::kClockBusUnreachable; break;
    case ClockOutcome::ImplausibleTime: reason = texts::kClockImplausible; break;
    case ClockOutcome::Set:
    case ClockOutcome::Failed: break;
  }
  return Fill(reason, answer.detail) + QString::fromUtf8(texts::kClockAdvice);
}

QString ReceiverDateText(const SystemTime& r) {
  // Each arg fills the lowest marker left, so the calls must keep this order. Zero padding turns
  // month 3 into 03.
  return QStringLiteral("%1-%2-%3 %4:%5:%6 UTC")
      .arg(r.wYear, 4, 10, QLatin1Char('0'))
      .arg(r.wMonth, 2, 10, QLatin1Char('0'))
      .arg(r.wDay, 2, 10, QLatin1Char('0'))
      .arg(r.wHour, 2, 10, QLatin1Char('0'))
      .arg(r.wMinute, 2, 10, QLatin1Char('0'))
      .arg(r.wSecond, 2, 10, QLatin1Char('0'));
}

}  // namespace qtx
