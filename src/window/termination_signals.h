// SIGTERM, SIGINT and SIGHUP turned into an ordinary event of the event loop, so that a logout
// or a kill runs the window's normal shut-down. The handler only writes the signal's number
// into a socket pair; a notifier on the other end reads it on the window's thread.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace qtx {

class TerminationSignals final : public QObject {
  Q_OBJECT

 public:
  // Installs the handlers; one instance per process, kept for as long as the event loop runs.
  explicit TerminationSignals(QObject* parent = nullptr);
  ~TerminationSignals() override;

 signals:
  void Received(int signalNumber);

 private:
  void Drain();

  int fds_[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace qtx
