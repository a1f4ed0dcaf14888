// Signals reach the event loop as Qt signals.
#include "signal_relay.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <vector>

namespace qtx::serve {
namespace {

TEST(SignalRelayTest, RaisedSignalsArriveInOrderOnTheEventLoop) {
  SignalRelay relay({SIGUSR1, SIGUSR2});
  ASSERT_TRUE(relay.Installed());
  std::vector<int> received;
  QObject::connect(&relay, &SignalRelay::Received, [&received](int n) { received.push_back(n); });
  ::raise(SIGUSR1);
  ::raise(SIGUSR2);
  // raise() returns only after a handler in this thread has run, so an empty vector here shows
  // that delivery waits for the event loop.
  EXPECT_TRUE(received.empty()) << "nothing is done inside the handler";
  // Bounds the wait below to two seconds, so a lost signal fails the comparison and does not hang.
  QElapsedTimer timer;
  timer.start();
  while (received.size() < 2 && timer.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(received, (std::vector<int>{SIGUSR1, SIGUSR2}));
}

TEST(SignalRelayTest, OnlyOneRelayPerProcess) {
  SignalRelay first({SIGUSR1});
  // Built while the first relay is still alive; the refusal shows through Installed(), not as an
  // exception.
  SignalRelay second({SIGUSR1});
  EXPECT_TRUE(first.Installed());
  EXPECT_FALSE(second.Installed());
}

}  // namespace
}  // namespace qtx::serve
