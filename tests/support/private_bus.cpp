// A message bus of the test's own.
#include "support/private_bus.h"

namespace qtx::testing {

namespace {
// Limits each single wait, when stopping as well as when starting, so a whole Start() can take
// longer.
constexpr int kStartTimeoutMs = 10'000;
}

// Relies on dir_ being declared before address_, so the fresh directory's path exists here.
PrivateBus::PrivateBus() : address_(QStringLiteral("unix:path=%1/bus").arg(dir_.path())) {}

PrivateBus::~PrivateBus() {
  if (daemon_.state() == QProcess::NotRunning) return;
  daemon_.terminate();  // SIGTERM to the daemon's PID
  // SIGKILL follows only if SIGTERM brought no exit in time; the wait below then collects the
  // killed process, and returns at once if it had already finished.
  if (!daemon_.waitForFinished(kStartTimeoutMs)) daemon_.kill();
  daemon_.waitForFinished(kStartTimeoutMs);
}

bool PrivateBus::Start() {
  daemon_.setProgram(QStringLiteral("dbus-daemon"));
  daemon_.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                        QStringLiteral("--nopidfile"), QStringLiteral("--address=") + address_,
                        QStringLiteral("--print-address=1")});
  daemon_.setProcessChannelMode(QProcess::SeparateChannels);
  daemon_.start();
  if (!daemon_.waitForStarted(kStartTimeoutMs)) {
    error_ = QStringLiteral("dbus-daemon does not start: ") + daemon_.errorString();
    return false;
  }
  // The daemon prints its address once it listens.
  while (!daemon_.canReadLine()) {
    if (!daemon_.waitForReadyRead(kStartTimeoutMs)) {
      error_ = QStringLiteral("dbus-daemon printed no address: ") +
               QString::fromLocal8Bit(daemon_.readAllStandardError());
      return false;
    }
  }
  // The line is dropped, since address_ was chosen beforehand.
  daemon_.readLine();
  return true;
}

}  // namespace qtx::testing
