// The service on the simulated family of --simulate in real time: each NAV-PVT is stamped with
// the host's clock as the read that completed it returned, and the simulated receiver's epochs
// fall on the whole UTC seconds of the host's clock and leave it the configured latency later.
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <sstream>
#include <vector>

#include "ctl/serve_read_loop.h"
#include "ctl/serve_service.h"
#include "ctl/simulated_family.h"
#include "device/sleeper.h"
#include "sim/utc_time.h"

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

// Serves the two-output device until count NAV-PVT have come (at most 5 s).
std::vector<Sample> ServeUntil(SimulatedTiming timing, std::size_t count) {
  SimulatedFamily family(timing);
  ThreadSleeper sleeper;
  std::ostringstream out;
  std::ostringstream err;
  CtlContext context{family.Bus(), sleeper, SteadyMs, out, err, true};
  QTemporaryDir dir;
  ServeSettings settings;
  settings.serial = "QTX8A10473";
  settings.defaultLinkFolder = dir.filePath(QStringLiteral("links")).toStdString();
  std::vector<Sample> samples;
  QEventLoop loop;
  ServeService service(context, settings, UnixNow,
                       [&](const std::string&, std::span<const uint8_t> pvt, const ReadStamp& read) {
                         EXPECT_TRUE(read.followed) << "the read waited for the NAV-PVT";
                         samples.push_back(Sample{EpochOf(pvt), read.unixSeconds});
                         if (samples.size() == count) loop.quit();
                       });
  EXPECT_TRUE(service.Start()) << err.str();
  ServeReadLoop reads(service, {});
  reads.Start();
  QTimer::singleShot(5000, &loop, &QEventLoop::quit);
  loop.exec();
  reads.Stop();
  return samples;
}

TEST(ServeRealTimeTest, EachNavPvtComesTheLatencyAfterItsWholeSecondAndIsStampedAsItsReadReturns) {
  const std::vector<Sample> samples = ServeUntil(SimulatedTiming{40, 0}, 2);
  ASSERT_EQ(samples.size(), 2u);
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

}  // namespace
}  // namespace qtx::ctl
