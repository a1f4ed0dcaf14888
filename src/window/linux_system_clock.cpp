// The system clock on Linux: the desktop's time service first, clock_settime only without one.
#include "linux_system_clock.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <atomic>
#include <cstring>
#include <ctime>
#include <limits>
#include <utility>

#include "base/log_categories.h"
#include "gnss/clock_record.h"
#include "gnss/time_service_errors.h"

namespace qtx {

namespace {

const QString kTimeService = QStringLiteral("org.freedesktop.timedate1");
const QString kTimeObject = QStringLiteral("/org/freedesktop/timedate1");
const QString kTimeInterface = QStringLiteral("org.freedesktop.timedate1");
const QString kSetTime = QStringLiteral("SetTime");

// An interactive call waits for the user at the password prompt as long as that takes (the
// bus library's infinite timeout); one that cannot ask is answered at once or not at all.
constexpr int kInteractiveTimeoutMs = std::numeric_limits<int>::max();
constexpr int kNonInteractiveTimeoutMs = 25'000;

int64_t MonotonicMicroseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1'000'000 + now.tv_nsec / 1'000;
}

const char* OutcomeName(ClockOutcome outcome) {
  switch (outcome) {
    case ClockOutcome::Set: return "set";
    case ClockOutcome::AuthorizationRequired: return "authorization required";
    case ClockOutcome::NotAuthorized: return "not authorized";
    case ClockOutcome::AutomaticSyncEnabled: return "automatic synchronization is on";
    case ClockOutcome::NoServiceNoRight: return "no time service, no right to set it";
    case ClockOutcome::BusUnreachable: return "system bus unreachable";
    case ClockOutcome::ImplausibleTime: return "implausible time";
    case ClockOutcome::Failed: return "failed";
  }
  return "failed";
}

// Logs how the request ended under qtx.clock before the caller hears it.
SystemClock::Answered Logged(SystemClock::Answered answered) {
  return [answered = std::move(answered)](const ClockAnswer& answer) {
    qCDebug(lcClock).noquote() << "setting the clock:" << OutcomeName(answer.outcome)
                               << QString::fromStdString(answer.detail);
    answered(answer);
  };
}

QString NextConnectionName() {
  static std::atomic<int> counter{0};
  return QStringLiteral("qtx-system-clock-%1").arg(counter.fetch_add(1));
}

}  // namespace

LinuxSystemClock::LinuxSystemClock()
    : connectionName_(NextConnectionName()),
      ownDirect_(std::make_unique<ProcessDirectClock>()),
      direct_(ownDirect_.get()) {}

LinuxSystemClock::LinuxSystemClock(QString busAddress, DirectClock& direct)
    : busAddress_(std::move(busAddress)), connectionName_(NextConnectionName()), direct_(&direct) {}

LinuxSystemClock::~LinuxSystemClock() {
  // Only a connection that was made is dropped: the bus library starts its own thread at the
  // first call, and a window that never set the clock need not start it on its way out.
  if (busUsed_) QDBusConnection::disconnectFromBus(connectionName_);
}

QDBusConnection LinuxSystemClock::Bus() {
  busUsed_ = true;
  QDBusConnection bus = busAddress_
                            ? QDBusConnection::connectToBus(*busAddress_, connectionName_)
                            : QDBusConnection::connectToBus(QDBusConnection::SystemBus,
                                                            connectionName_);
  if (!bus.isConnected()) {
    // A failed or lost connection stays registered under its name; drop it to retry next time.
    QDBusConnection::disconnectFromBus(connectionName_);
  }
  return bus;
}

void LinuxSystemClock::SetSystemTime(const SystemTime& record, bool interactive,
                                     Answered unlogged) {
  const Answered answered = Logged(std::move(unlogged));
  if (pending_) {
    answered({ClockOutcome::Failed, "a request to set the clock is still unanswered"});
    return;
  }
  if (!SystemTimeInRange(record)) {
    answered({ClockOutcome::Failed, "the time is out of range"});
    return;
  }
  const int64_t unix_us = UnixMicroseconds(record);
  const int64_t requested_at = MonotonicMicroseconds();

  QDBusConnection bus = Bus();
  if (!bus.isConnected()) {
    answered(SetDirectlyOr(ClockOutcome::BusUnreachable, bus.lastError().message().toStdString(),
                           unix_us, requested_at));
    return;
  }
  QDBusMessage call =
      QDBusMessage::createMethodCall(kTimeService, kTimeObject, kTimeInterface, kSetTime);
  call.setInteractiveAuthorizationAllowed(interactive);
  // Absolute time; the last argument lets the service ask the user for the right.
  call << qint64{unix_us} << false << interactive;
  const QDBusPendingCall reply =
      bus.asyncCall(call, interactive ? kInteractiveTimeoutMs : kNonInteractiveTimeoutMs);
  if (reply.isFinished()) {
    // A call that fails at once (the connection went away) has no reply to wait for.
    Answer(reply.reply(), unix_us, requested_at, answered);
    return;
  }
  auto* watcher = new QDBusPendingCallWatcher(reply, &replies_);
  pending_ = true;
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &replies_,
                   [this, unix_us, requested_at, answered](QDBusPendingCallWatcher* finished) {
                     pending_ = false;
                     finished->deleteLater();
                     Answer(finished->reply(), unix_us, requested_at, answered);
                   });
}

void LinuxSystemClock::Answer(const QDBusMessage& reply, int64_t unix_us, int64_t requested_at,
                              const Answered& answered) {
  if (reply.type() == QDBusMessage::ReplyMessage) {
    answered({ClockOutcome::Set, {}});
    return;
  }
  const std::string why = reply.errorMessage().toStdString();
  const TimeServiceErrorMeaning meaning = MeaningOfTimeServiceError(reply.errorName().toStdString());
  switch (meaning.reply) {
    case TimeServiceReply::NoService:
      answered(SetDirectlyOr(ClockOutcome::NoServiceNoRight, why, unix_us, requested_at));
      return;
    case TimeServiceReply::NoBus:
      answered(SetDirectlyOr(ClockOutcome::BusUnreachable, why, unix_us, requested_at));
      return;
    case TimeServiceReply::Refused:
      // The service answered: its word stands, and the clock is not set behind its back.
      answered({meaning.outcome, why.empty() ? reply.errorName().toStdString() : why});
      return;
  }
}

ClockAnswer LinuxSystemClock::SetDirectlyOr(ClockOutcome refusal, const std::string& why,
                                            int64_t unix_us, int64_t requested_at) {
  if (!direct_->MaySetClock()) return {refusal, why};
  // The receiver's time has moved on while the bus was asked.
  const int error = direct_->SetRealtime(unix_us + (MonotonicMicroseconds() - requested_at));
  if (error == 0) return {ClockOutcome::Set, {}};
  return {ClockOutcome::Failed, std::strerror(error)};
}

}  // namespace qtx
