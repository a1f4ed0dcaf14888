// The async-signal-safe half (write one byte) and the event-loop half (read and emit).
#include "signal_relay.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

namespace qtx::serve {
namespace {

// The pair is process-wide because a signal handler can reach nothing else.
int g_pair[2] = {-1, -1};

void WriteSignalNumber(int signalNumber) {
  // The handler can interrupt code between a failing call and its check of errno, so the value is
  // put back after the write.
  const int saved = errno;
  const auto byte = static_cast<unsigned char>(signalNumber);
  // The socket does not block: when its buffer is full the write fails at once and this signal
  // goes unreported, rather than the handler hanging.
  [[maybe_unused]] const ssize_t n = ::write(g_pair[0], &byte, 1);
  errno = saved;
}

}  // namespace

SignalRelay::SignalRelay(std::initializer_list<int> signalNumbers, QObject* parent)
    : QObject(parent), signals_(signalNumbers) {
  // A pair already in use means another relay exists; this one then installs nothing and
  // Installed() stays false.
  if (g_pair[0] >= 0 ||
      ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, g_pair) != 0) {
    return;
  }
  notifier_ = std::make_unique<QSocketNotifier>(g_pair[1], QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, &SignalRelay::Drain);
  for (int signalNumber : signals_) {
    struct sigaction action {};
    action.sa_handler = WriteSignalNumber;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    struct sigaction previous {};
    ::sigaction(signalNumber, &action, &previous);
    previous_.push_back(previous);
  }
}

SignalRelay::~SignalRelay() {
  if (!notifier_) return;
  // Handlers go back before the sockets close, so no signal can write to a closed or reused
  // descriptor. previous_ runs parallel to signals_.
  for (std::size_t i = 0; i < signals_.size(); ++i) ::sigaction(signals_[i], &previous_[i], nullptr);
  notifier_.reset();
  ::close(g_pair[0]);
  ::close(g_pair[1]);
  g_pair[0] = g_pair[1] = -1;
}

void SignalRelay::Drain() {
  std::array<unsigned char, 64> numbers{};
  for (;;) {
    const ssize_t n = ::read(g_pair[1], numbers.data(), numbers.size());
    // An empty non-blocking socket gives -1, which ends the loop; several signals may arrive in
    // one read.
    if (n <= 0) return;
    for (ssize_t i = 0; i < n; ++i) emit Received(numbers[static_cast<std::size_t>(i)]);
  }
}

}  // namespace qtx::serve
