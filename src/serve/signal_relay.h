// Turns process signals into Qt signals on the event loop: the handler only writes the signal's
// number into a socket pair, and a notifier on the other end emits it where it is safe to act.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <csignal>
#include <initializer_list>
#include <memory>
#include <vector>

namespace qtx::serve {

class SignalRelay final : public QObject {
  Q_OBJECT

 public:
  // Installs the handler for each of signalNumbers. One relay per process.
  explicit SignalRelay(std::initializer_list<int> signalNumbers, QObject* parent = nullptr);
  // Puts the handlers that were there before back.
  ~SignalRelay() override;
  SignalRelay(const SignalRelay&) = delete;
  SignalRelay& operator=(const SignalRelay&) = delete;

  bool Installed() const { return notifier_ != nullptr; }

 signals:
  void Received(int signalNumber);

 private:
  void Drain();

  std::unique_ptr<QSocketNotifier> notifier_;
  std::vector<int> signals_;
  std::vector<struct sigaction> previous_;  // put back on destruction
};

}  // namespace qtx::serve
