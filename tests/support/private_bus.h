// A message bus of the test's own: Debian's dbus-daemon started on a socket in a fresh
// directory and stopped by its PID, so no test reaches the machine's system bus.
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace qtx::testing {

class PrivateBus {
 public:
  PrivateBus();
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  // The address the bus listens on (or will, once started).
  QString Address() const { return address_; }
  // Starts the daemon and waits until it listens; false (with the reason in Error()) otherwise.
  bool Start();
  bool Running() const { return daemon_.state() == QProcess::Running; }
  QString Error() const { return error_; }

 private:
  QTemporaryDir dir_;
  QString address_;
  QProcess daemon_;
  QString error_;
};

}  // namespace qtx::testing
