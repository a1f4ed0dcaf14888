// The service's events from the simulated family's faults in virtual time, as its event log
// holds them and the journal would be sent them.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sstream>

#include "demo_family.h"
#include "serve_event_recording.h"
#include "serve_service.h"
#include "sim_bus.h"
#include "sim_clock.h"
#include "events/event_log.h"

namespace qtx::ctl {
namespace {

using events::EventKind;
using events::EventUpdate;

// The family's UTC and the service's wall clock both start from this value, so an event's start
// can be checked as this plus the virtual milliseconds passed.
constexpr int64_t kUtcAtStartMs = 1'709'802'300'000;

class ServeEventsTest : public ::testing::Test {
 protected:
  // The sink is opened and attached before Start(), so events from the very first tick are
  // recorded. The 10 s run at the end means a test's fault begins about 10,000 ms after
  // kUtcAtStartMs.
  void SetUp() override {
    family_ = sim::AddDemoFamily(bus_, {kUtcAtStartMs, 0, true});
    ServeSettings settings;
    settings.defaultLinkFolder = dir_.filePath(QStringLiteral("links")).toStdString();
    // The service takes wall time in seconds, while the virtual clock counts milliseconds.
    service_ = std::make_unique<ServeService>(context_, settings, [this] {
      return static_cast<double>(kUtcAtStartMs + clock_.NowMs()) / 1000.0;
    });
    recording_.Open(StateFolder());
    service_->SetEventSink(recording_.Sink());
    ASSERT_TRUE(service_->Start()) << err_.str();
    RunFor(10'000);  // past the receivers' start
  }

  // Moves the clock first and then ticks, in steps of 10 ms, so the service sees every step. A
  // time that is no multiple of 10 is rounded up: 15 runs 20 ms.
  void RunFor(int64_t milliseconds) {
    for (int64_t t = 0; t < milliseconds; t += 10) {
      clock_.Advance(10);
      service_->Tick();
    }
  }

  std::string StateFolder() const { return dir_.filePath(QStringLiteral("state")).toStdString(); }

  // The logged updates of one serial and kind.
  std::vector<EventUpdate> Logged(const std::string& serial, EventKind kind) const {
    int skipped = 0;
    std::vector<EventUpdate> found;
    for (auto& update : events::ReadEventLog(StateFolder(), events::kEventLogKeep, skipped))
      if (update.event.serial == serial && update.event.kind == kind) found.push_back(update);
    // Without this check an entry the reader had to skip would look like an event that was never
    // logged.
    EXPECT_EQ(skipped, 0);
    return found;
  }

  sim::VirtualClock clock_;
  sim::SimBus bus_{clock_};
  sim::DemoFamily family_;
  std::ostringstream out_;
  std::ostringstream err_;
  CtlContext context_{bus_, clock_, [this] { return clock_.NowMs(); }, out_, err_, true};
  QTemporaryDir dir_;
  std::vector<EventUpdate> journal_;
  // The callback fills journal_, which is declared above so that it exists before the recording
  // and outlives it.
  ServeEventRecording recording_{err_, [this](const EventUpdate& update) {
                                   journal_.push_back(update);
                                   return true;
                                 }};
  // Declared last and so destroyed first, while the context, bus, clock and recording it was given
  // still exist.
  std::unique_ptr<ServeService> service_;
};

TEST_F(ServeEventsTest, ASignalLossOfThirtySecondsIsOneEventOfThirtySeconds) {
  family_.twoOutputs->SetSignalLost(true);
  RunFor(30'000);
  family_.twoOutputs->SetSignalLost(false);
  RunFor(10'000);
  const auto logged = Logged("QTX8A10473", EventKind::SignalLost);
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_EQ(logged[0].phase, EventUpdate::Phase::Started);
  EXPECT_EQ(logged[1].phase, EventUpdate::Phase::Ended);
  EXPECT_NEAR(static_cast<double>(*logged[1].event.DurationMs()), 30'000.0, 1'000.0);
  EXPECT_NEAR(static_cast<double>(logged[1].event.startMs), kUtcAtStartMs + 10'000.0, 1'000.0);
  EXPECT_TRUE(logged[1].event.holdover) << "the demo's outputs are on";
  // The family's other receiver kept its signal, so the loss must not be logged under its serial
  // too.
  EXPECT_TRUE(Logged("QTX10B20981", EventKind::SignalLost).empty());
  int skipped = 0;
  // Compares the whole log, in order and for all serials and kinds, not just the two updates
  // picked out above.
  EXPECT_EQ(journal_, events::ReadEventLog(StateFolder(), events::kEventLogKeep, skipped))
      << "the journal hears of every logged update";
}

// The losses start at 0, 2, 4, 6 and 8 s and last 1 s each. Joined into one event they run from 0
// to the last recovery at 9 s, hence 9,000 ms and not the 5 s of actual loss.
TEST_F(ServeEventsTest, FiveFlapsInTenSecondsAreOneEvent) {
  for (int flap = 0; flap < 5; ++flap) {
    family_.twoOutputs->SetSignalLost(true);
    RunFor(1'000);
    family_.twoOutputs->SetSignalLost(false);
    RunFor(1'000);
  }
  RunFor(10'000);
  const auto logged = Logged("QTX8A10473", EventKind::SignalLost);
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_NEAR(static_cast<double>(*logged[1].event.DurationMs()), 9'000.0, 1'000.0);
}

TEST_F(ServeEventsTest, AnAntennaShortAndItsEnd) {
  family_.singleOutput->SetAntennaShorted(true);
  RunFor(20'000);
  // Read while the short still lasts: the start is logged at once and does not wait for the end.
  EXPECT_EQ(Logged("QTX10B20981", EventKind::AntennaShorted).size(), 1u) << "started, not ended";
  family_.singleOutput->SetAntennaShorted(false);
  RunFor(5'000);
  const auto logged = Logged("QTX10B20981", EventKind::AntennaShorted);
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_NEAR(static_cast<double>(*logged[1].event.DurationMs()), 20'000.0, 1'000.0);
}

// The same simulated unit is plugged back in, so its return ends the event opened under its
// serial.
TEST_F(ServeEventsTest, UnpluggedForTenSecondsIsOneDeviceLostEvent) {
  bus_.Unplug(*family_.twoOutputs);
  RunFor(10'000);
  bus_.Plug(*family_.twoOutputs);
  RunFor(5'000);
  const auto logged = Logged("QTX8A10473", EventKind::DeviceLost);
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_NEAR(static_cast<double>(*logged[1].event.DurationMs()), 10'000.0, 1'500.0);
}

}  // namespace
}  // namespace qtx::ctl
