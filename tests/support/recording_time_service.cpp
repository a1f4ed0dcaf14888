// A time service on a test's private bus.
#include "support/recording_time_service.h"

#include <QDBusMessage>
#include <atomic>

namespace qtx::testing {

namespace {

// Qt keeps bus connections by name across the process, and connecting under a name in use would
// return the old connection, so each service takes a new number.
QString NextName() {
  static std::atomic<int> counter{0};
  return QStringLiteral("recording-time-service-%1").arg(counter.fetch_add(1));
}

}  // namespace

RecordingTimeService::RecordingTimeService(const QString& address)
    : connectionName_(NextName()),
      connection_(QDBusConnection::connectToBus(address, connectionName_)) {
  // The object goes up before the name, so a client that sees the name finds SetTime behind it;
  // the first failure skips the rest.
  registered_ =
      connection_.isConnected() &&
      connection_.registerObject(QStringLiteral("/org/freedesktop/timedate1"), this,
                                 QDBusConnection::ExportAllSlots) &&
      connection_.registerService(QStringLiteral("org.freedesktop.timedate1"));
}

RecordingTimeService::~RecordingTimeService() {
  connection_.unregisterObject(QStringLiteral("/org/freedesktop/timedate1"));
  QDBusConnection::disconnectFromBus(connectionName_);
}

void RecordingTimeService::SetTime(qlonglong usec_utc, bool relative, bool interactive) {
  // Recorded before answering, so refused calls count too.
  calls_.push_back(
      Call{usec_utc, relative, interactive, message().isInteractiveAuthorizationAllowed()});
  // An error sent here replaces Qt's automatic empty reply, which otherwise reports success.
  if (!errorName_.isEmpty()) sendErrorReply(errorName_, errorText_);
}

}  // namespace qtx::testing
