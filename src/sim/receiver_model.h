// The GNSS receiver inside a simulated device: it computes one navigation solution per period from
// a seeded sky and reports it in the NAV messages that CFG-MSG has switched on for its host port.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include "nav_solution.h"
#include "receiver_source.h"
#include "sky_model.h"
#include "utc_time.h"

namespace qtx::sim {

struct ReceiverConfig {
  uint64_t seed = 1;
  int64_t fixAfterMs = 2000;        // from power-up to the first fix (a warm start)
  int64_t solutionPeriodMs = 1000;  // solutions fall on multiples of this in UTC
  // Greenwich, 45.678 m above mean sea level.
  ReceiverPosition position{514778161, -14670, 91378, 45678};
  int64_t utcAtSimZeroMs = UnixMsFromUtc({2024, 3, 7, 9, 5, 0, 0});
  uint8_t validWithFix = 0x37;
  uint8_t validWithoutFix = 0x03;
  int32_t positionNoiseMm = 0;  // 0: every fix reports exactly position
  uint8_t gnssMask = 0x47;      // GPS, SBAS, Galileo, GLONASS
  uint8_t dynamicModel = 2;     // stationary
  int minimumSatellitesForFix = 4;
  double skyTimeScale = 1.0;  // how much faster than real time the satellites cross the sky
  // Each epoch's messages leave the receiver this long after the epoch, plus a uniform draw
  // within +-outputJitterMs, rounded to the millisecond; the messages still describe the epoch.
  double outputLatencyMs = 0;
  double outputJitterMs = 0;
  // A message at rate n goes out with the epochs whose number (UTC over the period) is a multiple
  // of n, as a receiver counts its epochs: at 10 Hz and rate 10, on the whole UTC seconds. Off:
  // with every n-th solution from the CFG-MSG on.
  bool outputOnRateGrid = false;
  // The UBX protocol version of the receiver's firmware: NAV-EOE is known from 18 on (the M8
  // generation's later firmware); CFG-MSG for a NAV message the receiver does not know is refused.
  int protocolVersion = 18;
};

class ReceiverModel final : public ReceiverSource {
 public:
  explicit ReceiverModel(ReceiverConfig config = {});

  const ReceiverConfig& Config() const { return config_; }
  // The UTC instant that simulation time 0 stands for.
  void SetUtcAtSimZero(int64_t unixMs);
  void SetFixAfterMs(int64_t milliseconds) { config_.fixAfterMs = milliseconds; }
  void SetValidFlags(uint8_t withFix, uint8_t withoutFix);
  void SetPositionNoiseMm(int32_t millimetres) { config_.positionNoiseMm = millimetres; }
  void SetGnssMask(uint8_t mask) { config_.gnssMask = mask; }
  void SetDynamicModel(uint8_t code) { config_.dynamicModel = code; }

  // Restarts the receiver at nowMs: the fix is lost and every message rate is back to off, as the
  // receiver keeps its configuration in RAM only.
  void PowerUp(int64_t nowMs) override;

  // Runs every solution due up to nowMs and returns the messages they produced, oldest first.
  std::vector<TimedFrame> AdvanceTo(int64_t nowMs) override;
  // When the next message will be produced if nothing changes; INT64_MAX when none is enabled.
  int64_t NextOutputMs() const override;

  // A UBX message from the host (class, id and payload, as the device unwrapped it), received at
  // nowMs. CFG-MSG sets or polls a rate and is acknowledged, unless it names a NAV message this
  // receiver does not know (refused with ACK-NAK); a NAV poll returns the latest solution; any
  // other CFG message is refused with ACK-NAK; other classes are ignored.
  std::vector<TimedFrame> HandleMessage(uint8_t messageClass, uint8_t messageId,
                                        std::span<const uint8_t> payload, int64_t nowMs) override;

  // The output rate on port 0 (the port the device reads) of a message: 0 is off.
  uint8_t MessageRate(uint8_t messageClass, uint8_t messageId) const;
  // The rates of all six ports.
  std::array<uint8_t, 6> MessageRates(uint8_t messageClass, uint8_t messageId) const;

  // Whether the latest solution at or before simMs had a fix; none before the first solution.
  bool HasFix(int64_t simMs) const override;
  // The solution the receiver would compute for an epoch at simMs; a pure function of the
  // configuration, the power-up time and simMs.
  NavSolution SolutionAt(int64_t simMs) const;
  // Simulation time of the next solution epoch strictly after simMs.
  int64_t NextEpochAfter(int64_t simMs) const;
  // When the messages of the epoch at simMs leave the receiver.
  int64_t EmissionMs(int64_t epochMs) const;

 private:
  struct Periodic {
    uint8_t messageId;
    uint8_t countdown;  // solutions left until the next output; 0 while off
  };

  void RestartCountdown(uint8_t messageClass, uint8_t messageId);
  // Whether a periodic message goes out with the epoch at epochMs; counts its countdown down.
  bool DueWith(Periodic& periodic, int64_t epochMs);
  // The first epoch at or after fromMs with which the periodic message goes out.
  int64_t NextOutputEpoch(const Periodic& periodic, int64_t fromMs) const;
  // Moves the held messages whose time has come to out.
  void Release(int64_t nowMs, std::vector<TimedFrame>& out);
  std::vector<uint8_t> EncodeNav(uint8_t messageId, const NavSolution& solution) const;
  bool AnyPeriodicOn() const;
  // Whether the receiver's firmware has the NAV message.
  bool KnowsNavMessage(uint8_t messageId) const;

  ReceiverConfig config_;
  SkyModel sky_;
  int64_t powerUpMs_ = 0;
  int64_t processedMs_ = 0;
  int64_t nextEpochMs_ = 0;
  std::map<std::pair<uint8_t, uint8_t>, std::array<uint8_t, 6>> rates_;
  struct FixCache {
    int64_t epochMs = kNoEpoch;
    int64_t powerUpMs = 0;
    uint64_t seed = 0;
    uint8_t gnssMask = 0;
    int64_t fixAfterMs = 0;
    int minimumSatellites = 0;
    bool fix = false;
    static constexpr int64_t kNoEpoch = -1;
  };
  mutable FixCache fixCache_;
  std::vector<TimedFrame> held_;  // computed, waiting for their emission time, oldest first
  // Output order per epoch; the end-of-epoch marker comes last.
  std::array<Periodic, 5> periodic_{{{0x07, 0}, {0x20, 0}, {0x22, 0}, {0x35, 0}, {0x61, 0}}};
};

}  // namespace qtx::sim
