// The service on the simulated family of --simulate in real time: each NAV-PVT is stamped with
// the host's clock as the read that completed it returned, and the simulated receiver's epochs
// fall on the whole UTC seconds of the host's clock and leave it the configured latency later.
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <cmath>
#include <memory>
#include <sstream>
#include <vector>

#include "read_pacer.h"
#include "serve_read_loop.h"
#include "serve_service.h"
#include "simulated_family.h"
#include "utc_time.h"
#include "device/sleeper.h"

namespace qtx::ctl {
namespace {

struct Sample {
  double epochUnixSeconds = 0;  // the NAV-PVT's UTC with its nano
  double arrivalUnixSeconds = 0;
};

double EpochOf(std::span<const uint8_t> pvt) {
  auto u16 = [&](std::size_t at) { return static_cast<uint16_t>(pvt[at] | (pvt[at + 1] << 8)); };
  const int32_t nano = static_cast<int32_t>(pvt[16] | (pvt[17] << 8) | (pvt[18] << 16) |
                                            (static_cast<uint32_t>(pvt[19]) << 24));
  const int64_t ms = sim::UnixMsFromUtc({u16(4), pvt[6], pvt[7], pvt[8], pvt[9], pvt[10], 0});
  return static_cast<double>(ms) / 1000.0 + nano * 1e-9;
}

double UnixNow() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Runs the event loop until done() or ms have passed.
void RunUntil(const std::function<bool()>& done, int ms) {
  QEventLoop loop;
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  deadline.start(ms);
  check.start(5);
  loop.exec();
}

// The service for the two-output device of the simulated family, on the event loop, with every
// NAV-PVT's stamp kept.
class ServedSimulation {
 public:
  explicit ServedSimulation(SimulatedTiming timing = {})
      : family(sim::DefaultSimulationStateFile(), timing) {
    settings.serial = "QTX8A10473";
    settings.defaultLinkFolder = dir.filePath(QStringLiteral("links")).toStdString();
    service = std::make_unique<ServeService>(
        context, settings, UnixNow,
        [this](const std::string&, std::span<const uint8_t> pvt, const ReadStamp& read) {
          EXPECT_TRUE(read.followed) << "the read waited for the NAV-PVT";
          samples.push_back(Sample{EpochOf(pvt), read.unixSeconds});
        });
    EXPECT_TRUE(service->Start()) << err.str();
    reads = std::make_unique<ServeReadLoop>(*service, std::function<void()>{});
    reads->Start();
  }
  ~ServedSimulation() { reads->Stop(); }

  SimulatedFamily family;
  ThreadSleeper sleeper;
  std::ostringstream out;
  std::ostringstream err;
  CtlContext context{family.Bus(), sleeper, SteadyMs, out, err, true};
  QTemporaryDir dir;
  ServeSettings settings;
  std::vector<Sample> samples;
  std::unique_ptr<ServeService> service;
  std::unique_ptr<ServeReadLoop> reads;
};

TEST(ServeRealTimeTest, EachNavPvtComesTheLatencyAfterItsWholeSecondAndIsStampedAsItsReadReturns) {
  ServedSimulation served(SimulatedTiming{40, 0});
  RunUntil([&] { return served.samples.size() >= 2; }, 5000);
  const std::vector<Sample> samples = served.samples;
  ASSERT_GE(samples.size(), 2u);
  for (const Sample& s : samples) {
    EXPECT_LT(std::abs(s.epochUnixSeconds - std::round(s.epochUnixSeconds)), 1e-6)
        << "the epoch is a whole second: " << std::fixed << s.epochUnixSeconds;
    const double lateMs = (s.arrivalUnixSeconds - s.epochUnixSeconds) * 1000.0;
    // 40 ms latency, 1 ms for the second report NAV-PVT spans; a read on a 10 ms tick, or a
    // stamp taken before the read waited, lands up to 10 ms off.
    EXPECT_GE(lateMs, 40.5) << std::fixed << s.arrivalUnixSeconds;
    EXPECT_LE(lateMs, 48.0) << "the stamp is the arrival, on a loaded host within a few ms";
  }
  EXPECT_NEAR(samples[1].epochUnixSeconds - samples[0].epochUnixSeconds, 1.0, 1e-6);
}

// Unplugging while the service waits on the device's descriptor, or between two batch reads:
// the wait ends, the device detaches within a batch interval, and it is served again once back.
TEST(ServeRealTimeTest, UnpluggingEndsThePendingWaitAndTheDeviceComesBack) {
  ServedSimulation simulation;
  RunUntil([&] { return simulation.samples.size() >= 2; }, 5000);
  ASSERT_GE(simulation.samples.size(), 2u) << "served, and paced: the interval is known";

  // 300 ms after an epoch the service is between two batch reads.
  RunUntil([] { return false; }, 300);
  simulation.family.SetPlugged(false);
  const ServedDevice& served = *simulation.service->Find("QTX8A10473");
  RunUntil([&] { return !served.Attached(); }, static_cast<int>(kBatchReadMs) + 50);
  EXPECT_FALSE(served.Attached()) << "not noticed within a batch interval";

  simulation.family.SetPlugged(true);
  simulation.samples.clear();
  RunUntil([&] { return !simulation.samples.empty(); }, 4000);
  EXPECT_TRUE(served.Attached()) << simulation.err.str();
  EXPECT_FALSE(simulation.samples.empty()) << "the stream is back";
}

}  // namespace
}  // namespace qtx::ctl
