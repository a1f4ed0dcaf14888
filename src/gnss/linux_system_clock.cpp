// The system clock on Linux: the desktop's time service first, clock_settime as the fallback.
#include "gnss/linux_system_clock.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QString>
#include <ctime>

#include "gnss/clock_record.h"

namespace qtx {

namespace {

const QString kTimeService = QStringLiteral("org.freedesktop.timedate1");
const QString kTimeObject = QStringLiteral("/org/freedesktop/timedate1");
const QString kTimeInterface = QStringLiteral("org.freedesktop.timedate1");
const QString kSetTime = QStringLiteral("SetTime");

int64_t MonotonicMicroseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1'000'000 + now.tv_nsec / 1'000;
}

}  // namespace

bool LinuxSystemClock::SetSystemTime(const SystemTime& record) {
  if (!SystemTimeInRange(record) || request_pending_) return false;
  const int64_t unix_us = UnixMicroseconds(record);
  const int64_t requested_at = MonotonicMicroseconds();

  QDBusMessage call =
      QDBusMessage::createMethodCall(kTimeService, kTimeObject, kTimeInterface, kSetTime);
  // Absolute time, and interactive so that the desktop may ask the user for the right.
  call << qint64{unix_us} << false << true;
  const QDBusPendingCall reply = QDBusConnection::systemBus().asyncCall(call);
  auto* watcher = new QDBusPendingCallWatcher(reply, &replies_);
  request_pending_ = true;
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &replies_,
                   [this, unix_us, requested_at](QDBusPendingCallWatcher* finished) {
                     request_pending_ = false;
                     // No service, no right, or automatic synchronisation on.
                     if (finished->isError()) SetDirectly(unix_us, requested_at);
                     finished->deleteLater();
                   });
  return true;
}

void LinuxSystemClock::SetDirectly(int64_t unix_us, int64_t monotonic_us_at_request) {
  // The user may have taken a while over the prompt: the receiver's time has moved on since.
  const int64_t target_us = unix_us + (MonotonicMicroseconds() - monotonic_us_at_request);
  timespec target{};
  target.tv_sec = static_cast<time_t>(target_us / 1'000'000);
  target.tv_nsec = static_cast<long>(target_us % 1'000'000) * 1'000;
  if (target.tv_nsec < 0) {
    target.tv_sec -= 1;
    target.tv_nsec += 1'000'000'000;
  }
  // Fails with EPERM unless this process holds CAP_SYS_TIME; nothing is reported either way.
  clock_settime(CLOCK_REALTIME, &target);
}

}  // namespace qtx
