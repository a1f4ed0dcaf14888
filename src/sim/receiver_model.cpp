// Solutions, message rates and the host-port output of the simulated receiver.
#include "receiver_model.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <numbers>

#include "seeded_noise.h"
#include "ubx_encoder.h"

namespace qtx::sim {
namespace {

// Runs the receiver on simulation time in milliseconds, with epochs lying on multiples of the
// solution period in UTC. HandleMessage stores a rate and arms the matching periodic entry;
// AdvanceTo then steps through the epochs, computes a solution where a message is due, queues the
// encoded frames in held_ and releases those whose time has come. NextOutputMs predicts that
// without changing anything. Noise is drawn from the seed and the epoch rather than from a running
// generator, so a poll, a fix query and a periodic message for the same epoch agree.
constexpr int64_t kNever = std::numeric_limits<int64_t>::max();
constexpr int kPorts = 6;
constexpr int kHostPort = 0;          // the device reads the receiver on its DDC port
constexpr double kElevationMaskDeg = 5.0;
constexpr double kMinimumUsableCno = 20.0;
constexpr int32_t kHalfMillisecondNs = 500000;

// Per-solution noise keys, apart from the per-satellite ones.
enum NoiseKey : uint64_t {
  kNoiseNano = 1, kNoiseTAcc, kNoiseNorth, kNoiseEast, kNoiseUp, kNoiseHAcc, kNoiseVAcc,
  kNoiseClock, kNoiseDrift, kNoiseClockPhase, kNoiseClockOffset, kNoiseFAcc, kNoiseLatency,
  // Satellite draws add an index or an id to these bases, so the gaps keep them clear of the
  // receiver-wide keys above.
  kNoiseSatellite = 1000, kNoiseResidual = 5000,
};

// Rounds towards minus infinity, where plain division rounds towards zero: -1 / 1000 gives -1
// here, not 0. This keeps the epoch grid even for instants before 1970. b must not be 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Receiver clock: a steady drift with a slow thermal wander; the bias integrates it and is kept
// within half a millisecond by whole-millisecond clock jumps.
struct ClockEstimate {
  int32_t biasNs;
  int32_t driftNsPerS;
};

// The bias is the closed-form integral of the drift since power-up plus a seeded start offset, so
// any instant can be computed without stepping through earlier ones. The small per-epoch noise on
// the drift is left out of the integral. A change to the sine term must be made in both formulas.
ClockEstimate ClockAt(uint64_t seed, double secondsSincePowerUp, uint64_t epochKey) {
  const double d0 = Between(-250.0, 250.0, seed, kNoiseDrift);
  const double amplitude = 20.0;
  const double period = 600.0;
  const double phase = Between(0.0, 2.0 * std::numbers::pi, seed, kNoiseClockPhase);
  const double w = 2.0 * std::numbers::pi / period;
  const double t = secondsSincePowerUp;
  const double drift = d0 + amplitude * std::sin(w * t + phase) + Between(-2.0, 2.0, seed, kNoiseClock, epochKey);
  const double bias = Between(-400000.0, 400000.0, seed, kNoiseClockOffset) + d0 * t +
                      amplitude / w * (std::cos(phase) - std::cos(w * t + phase));
  const auto biasNs = static_cast<int64_t>(std::llround(bias));
  // Brings the bias into -500000 to 499999 ns by removing whole milliseconds: 700000 becomes
  // -300000, and exactly 500000 becomes -500000.
  const int64_t wrapped =
      biasNs - FloorDiv(biasNs + kHalfMillisecondNs, 2 * kHalfMillisecondNs) * 2 * kHalfMillisecondNs;
  return {static_cast<int32_t>(wrapped), static_cast<int32_t>(std::lround(drift))};
}

}  // namespace

ReceiverModel::ReceiverModel(ReceiverConfig config)
    : config_(config), sky_(config.seed, config.skyTimeScale) {
  // Places the first epoch on the UTC grid; the member's initial 0 need not lie on it.
  PowerUp(0);
}

void ReceiverModel::SetUtcAtSimZero(int64_t unixMs) {
  config_.utcAtSimZeroMs = unixMs;
  // Moving the UTC origin shifts the grid against simulation time, so the pending epoch is found
  // again from the last processed instant. Rates, countdowns and held messages stay as they are.
  nextEpochMs_ = NextEpochAfter(processedMs_);
}

void ReceiverModel::SetValidFlags(uint8_t withFix, uint8_t withoutFix) {
  config_.validWithFix = withFix;
  config_.validWithoutFix = withoutFix;
}

// Frames still waiting in held_ are dropped with the rates. The fix cache needs no reset, since
// the power-up time is part of its key.
void ReceiverModel::PowerUp(int64_t nowMs) {
  powerUpMs_ = nowMs;
  processedMs_ = nowMs;
  nextEpochMs_ = NextEpochAfter(nowMs);
  rates_.clear();
  held_.clear();
  for (Periodic& p : periodic_) p.countdown = 0;
}

int64_t ReceiverModel::EmissionMs(int64_t epochMs) const {
  if (config_.outputLatencyMs <= 0 && config_.outputJitterMs <= 0) return epochMs;
  const int64_t unixMs = config_.utcAtSimZeroMs + epochMs;
  // The draw is keyed by the epoch's UTC time, so NextOutputMs predicts the same delay that
  // AdvanceTo later applies.
  const double jitter = config_.outputJitterMs > 0
                            ? Between(-config_.outputJitterMs, config_.outputJitterMs, config_.seed,
                                      kNoiseLatency, static_cast<uint64_t>(unixMs))
                            : 0.0;
  // A message can't leave before its epoch: latency 5 with jitter -8 gives a delay of 0, not -3.
  return epochMs + std::max<int64_t>(0, std::llround(config_.outputLatencyMs + jitter));
}

// Call it once per epoch and message, since without the rate grid each call uses up one step of
// the countdown. On the grid the countdown serves only as an on/off mark and keeps its value.
bool ReceiverModel::DueWith(Periodic& periodic, int64_t epochMs) {
  if (periodic.countdown == 0) return false;
  const uint8_t rate = MessageRate(ubx::kClassNav, periodic.messageId);
  if (config_.outputOnRateGrid) {
    // With a 100 ms period and rate 10, an epoch at 5.300 s past a whole minute has a number
    // ending in 3 and is passed over; the one at 6.000 s is a multiple of 10 and goes out.
    const int64_t number = FloorDiv(config_.utcAtSimZeroMs + epochMs, config_.solutionPeriodMs);
    return rate != 0 && number % rate == 0;
  }
  if (--periodic.countdown != 0) return false;
  // Armed with 1 and reloaded with the rate, a message at rate 3 goes out with solutions 1, 4 and
  // 7.
  periodic.countdown = rate;
  return true;
}

// fromMs must itself be an epoch not yet handed to DueWith, as a countdown of 1 means that very
// epoch.
int64_t ReceiverModel::NextOutputEpoch(const Periodic& periodic, int64_t fromMs) const {
  const int64_t period = config_.solutionPeriodMs;
  if (!config_.outputOnRateGrid) return fromMs + (periodic.countdown - 1) * period;
  const int64_t rate = MessageRate(ubx::kClassNav, periodic.messageId);
  if (rate == 0) return kNever;
  const int64_t number = FloorDiv(config_.utcAtSimZeroMs + fromMs, period);
  // Epoch number 1234 at rate 10 gives (10 - 4) % 10 = 6 periods to wait; the outer remainder
  // turns a full 10 into 0 when the number is already a multiple.
  const int64_t ahead = (rate - number % rate) % rate;
  return fromMs + ahead * period;
}

void ReceiverModel::Release(int64_t nowMs, std::vector<TimedFrame>& out) {
  // Stops at the first frame that is still in the future, which is right only while held_ is
  // sorted by time; AdvanceTo keeps it so.
  const auto due = std::find_if(held_.begin(), held_.end(),
                                [nowMs](const TimedFrame& f) { return f.atMs > nowMs; });
  std::move(held_.begin(), due, std::back_inserter(out));
  held_.erase(held_.begin(), due);
}

int64_t ReceiverModel::NextEpochAfter(int64_t simMs) const {
  const int64_t period = config_.solutionPeriodMs;
  const int64_t utc = config_.utcAtSimZeroMs + simMs;
  // The + 1 makes the result strictly later even when simMs is an epoch. With UTC at simulation
  // zero ending in .250 and a 1000 ms period, 0 gives 750 and 750 gives 1750. Taking one period
  // off the result yields the latest epoch at or before simMs, which HasFix and the NAV polls use.
  return (FloorDiv(utc, period) + 1) * period - config_.utcAtSimZeroMs;
}

bool ReceiverModel::AnyPeriodicOn() const {
  return std::any_of(periodic_.begin(), periodic_.end(),
                     [](const Periodic& p) { return p.countdown != 0; });
}

std::vector<TimedFrame> ReceiverModel::AdvanceTo(int64_t nowMs) {
  std::vector<TimedFrame> out;
  // Time only moves forward; a repeated or earlier instant yields nothing and changes nothing.
  if (nowMs <= processedMs_) return out;
  if (!AnyPeriodicOn()) {
    // Nothing to report: the solutions in between leave no trace, so skip them.
    processedMs_ = nowMs;
    nextEpochMs_ = NextEpochAfter(nowMs);
    // Frames computed before the last message was switched off may still be waiting for their
    // emission time.
    Release(nowMs, out);
    return out;
  }
  while (nextEpochMs_ <= nowMs) {
    const int64_t epoch = nextEpochMs_;
    // The sky is solved at most once per epoch, when the first due message asks for it, and all
    // messages of the epoch then describe the same solution.
    bool solved = false;
    NavSolution solution;
    // Never before the messages of an earlier epoch: the port sends in order.
    const int64_t emission =
        std::max(EmissionMs(epoch), held_.empty() ? epoch : held_.back().atMs);
    // The order of periodic_ is the order on the port, so the end-of-epoch marker must remain its
    // last entry.
    for (Periodic& p : periodic_) {
      if (!DueWith(p, epoch)) continue;
      if (!solved) {
        solution = SolutionAt(epoch);
        solved = true;
      }
      held_.push_back(TimedFrame{emission, EncodeNav(p.messageId, solution)});
    }
    nextEpochMs_ = NextEpochAfter(epoch);
  }
  processedMs_ = nowMs;
  Release(nowMs, out);
  return out;
}

int64_t ReceiverModel::NextOutputMs() const {
  // held_ is sorted, so its front is the earliest frame waiting.
  int64_t soonest = held_.empty() ? kNever : held_.front().atMs;
  for (const Periodic& p : periodic_) {
    if (p.countdown == 0) continue;
    // Epochs are evenly spaced, so the next output epoch is a fixed step away.
    const int64_t epoch = NextOutputEpoch(p, nextEpochMs_);
    if (epoch != kNever) soonest = std::min(soonest, EmissionMs(epoch));
  }
  return soonest;
}

bool ReceiverModel::HasFix(int64_t simMs) const {
  const int64_t epoch = NextEpochAfter(simMs) - config_.solutionPeriodMs;
  // An epoch at the very instant of power-up doesn't count as a solution; HandleMessage applies
  // the same limit to polls.
  if (epoch <= powerUpMs_) return false;
  // The closing false is a placeholder for the result and takes no part in the comparison below.
  FixCache key{epoch, powerUpMs_, config_.seed, config_.gnssMask, config_.fixAfterMs,
               config_.minimumSatellitesForFix, false};
  const bool same = fixCache_.epochMs == key.epochMs && fixCache_.powerUpMs == key.powerUpMs &&
                    fixCache_.seed == key.seed && fixCache_.gnssMask == key.gnssMask &&
                    fixCache_.fixAfterMs == key.fixAfterMs &&
                    fixCache_.minimumSatellites == key.minimumSatellites;
  // Queries between two epochs share one answer, which saves solving the whole sky for a single
  // flag. A changed mask, fix time or satellite minimum is noticed through the key.
  if (!same) {
    key.fix = SolutionAt(epoch).fix;
    fixCache_ = key;
  }
  return fixCache_.fix;
}

uint8_t ReceiverModel::MessageRate(uint8_t messageClass, uint8_t messageId) const {
  return MessageRates(messageClass, messageId)[kHostPort];
}

std::array<uint8_t, 6> ReceiverModel::MessageRates(uint8_t messageClass, uint8_t messageId) const {
  const auto it = rates_.find({messageClass, messageId});
  // A message that was never configured reads as six zeros, off on every port, and the lookup adds
  // no entry.
  return it == rates_.end() ? std::array<uint8_t, 6>{} : it->second;
}

// Only messages listed in periodic_ have a countdown. Rates for other messages are stored and can
// be polled back, but produce no output. Setting an unchanged rate again also restarts the count.
void ReceiverModel::RestartCountdown(uint8_t messageClass, uint8_t messageId) {
  if (messageClass != ubx::kClassNav) return;
  for (Periodic& p : periodic_) {
    // The first output comes with the next solution, then every rate-th one.
    if (p.messageId == messageId) p.countdown = MessageRate(messageClass, messageId) != 0 ? 1 : 0;
  }
}

std::vector<TimedFrame> ReceiverModel::HandleMessage(uint8_t messageClass, uint8_t messageId,
                                                     std::span<const uint8_t> payload,
                                                     int64_t nowMs) {
  // Solutions due before the message was received go out before its answer.
  std::vector<TimedFrame> out = AdvanceTo(nowMs);
  // The acknowledgement's payload names the message being answered, not the one that its setting
  // concerns.
  const std::array<uint8_t, 2> acknowledged{messageClass, messageId};
  auto answer = [&](uint8_t id, std::span<const uint8_t> body) {
    out.push_back(TimedFrame{nowMs, ubx::EncodeFrame(messageClass, id, body)});
  };
  auto acknowledge = [&](bool accepted) {
    out.push_back(TimedFrame{
        nowMs, ubx::EncodeFrame(ubx::kClassAck, accepted ? ubx::kIdAckAck : ubx::kIdAckNak,
                                acknowledged)});
  };

  if (messageClass == ubx::kClassCfg) {
    // Two bytes, class and id, are the least a CFG-MSG can hold; the check must precede the reads
    // of payload[0] and payload[1].
    if (messageId != ubx::kIdCfgMsg || payload.size() < 2) {
      acknowledge(false);
      return out;
    }
    const std::pair<uint8_t, uint8_t> key{payload[0], payload[1]};
    if (key.first == ubx::kClassNav && !KnowsNavMessage(key.second)) {
      acknowledge(false);
      return out;
    }
    // Starts from the stored rates, so that the three-byte form changes the host port and leaves
    // the other five alone.
    std::array<uint8_t, 6> rates = MessageRates(key.first, key.second);
    if (payload.size() == 2) {
      // Two bytes are a poll: the reply repeats class and id, followed by the six rates, and goes
      // out before its acknowledgement.
      std::array<uint8_t, 8> current{key.first, key.second};
      std::copy(rates.begin(), rates.end(), current.begin() + 2);
      answer(ubx::kIdCfgMsg, current);
      acknowledge(true);
      return out;
    }
    if (payload.size() == 3) {
      rates[kHostPort] = payload[2];  // the short form sets the port the message came in on
    } else if (payload.size() == 2 + kPorts) {
      std::copy(payload.begin() + 2, payload.end(), rates.begin());
    } else {
      acknowledge(false);
      return out;
    }
    rates_[key] = rates;
    // Must follow the store, because the countdown is armed from the rate just saved.
    RestartCountdown(key.first, key.second);
    acknowledge(true);
    return out;
  }

  const bool navPoll = messageClass == ubx::kClassNav && payload.empty() &&
                       (messageId == ubx::kIdNavPvt || messageId == ubx::kIdNavClock ||
                        messageId == ubx::kIdNavSat);
  if (navPoll) {
    const int64_t lastEpoch = NextEpochAfter(nowMs) - config_.solutionPeriodMs;
    // A poll computes the latest epoch afresh and leaves the countdowns alone, so it doesn't shift
    // the periodic output. Before the first epoch after power-up it gets no reply.
    if (lastEpoch > powerUpMs_) out.push_back(TimedFrame{nowMs, EncodeNav(messageId, SolutionAt(lastEpoch))});
  }
  return out;
}

bool ReceiverModel::KnowsNavMessage(uint8_t messageId) const {
  // POSECEF, POSLLH, STATUS, DOP, SOL, PVT, VELECEF, VELNED, TIMEGPS, TIMEUTC, CLOCK, SAT.
  static constexpr std::array<uint8_t, 12> kKnown{0x01, 0x02, 0x03, 0x04, 0x06, 0x07,
                                                  0x11, 0x12, 0x20, 0x21, 0x22, 0x35};
  // On protocol 17 a CFG-MSG for NAV-EOE is refused, so its entry in periodic_ is never armed.
  if (messageId == ubx::kIdNavEoe) return config_.protocolVersion >= 18;
  return std::find(kKnown.begin(), kKnown.end(), messageId) != kKnown.end();
}

std::vector<uint8_t> ReceiverModel::EncodeNav(uint8_t messageId, const NavSolution& solution) const {
  // An id without a builder would be framed with an empty payload; callers pass only the ids in
  // periodic_ and the three that can be polled.
  std::vector<uint8_t> payload;
  if (messageId == ubx::kIdNavTimeGps) payload = NavTimeGpsPayload(solution);
  if (messageId == ubx::kIdNavEoe) payload = NavEoePayload(solution);
  if (messageId == ubx::kIdNavPvt) payload = NavPvtPayload(solution);
  if (messageId == ubx::kIdNavClock) payload = NavClockPayload(solution);
  if (messageId == ubx::kIdNavSat) payload = NavSatPayload(solution);
  return ubx::EncodeFrame(ubx::kClassNav, messageId, payload);
}

NavSolution ReceiverModel::SolutionAt(int64_t simMs) const {
  const uint64_t seed = config_.seed;
  const int64_t elapsedMs = simMs - powerUpMs_;
  const int64_t unixMs = config_.utcAtSimZeroMs + simMs;
  // Every per-epoch draw uses this number, which makes repeated calls for one epoch return
  // identical values. The lower bound of 1 prevents a division by zero.
  const auto epochKey = static_cast<uint64_t>(FloorDiv(unixMs, std::max<int64_t>(config_.solutionPeriodMs, 1)));
  const double fixAfter = static_cast<double>(std::max<int64_t>(config_.fixAfterMs, 0));

  NavSolution s;
  s.unixMs = unixMs;
  s.iTow = GpsTimeOfWeekMs(unixMs);

  // Satellites: tracked once acquired, usable when healthy, high enough and strong enough.
  struct Candidate {
    SatelliteReport report;
    bool usable;
  };
  std::vector<Candidate> candidates;
  int usable = 0;
  for (const SkySatellite& sat : sky_.VisibleAt(unixMs)) {
    if ((config_.gnssMask & MaskBit(sat.gnss)) == 0) continue;
    // Satellites come in one by one during the time to first fix: with fraction 0.5 and 2000 ms,
    // one is acquired 1000 ms after power-up.
    const bool acquired = static_cast<double>(elapsedMs) >= sat.acquireFraction * fixAfter;
    const double jitter = Between(-0.7, 0.7, seed, kNoiseSatellite + sat.index, epochKey);
    const double cno = acquired ? std::clamp(std::round(sat.cnoDbHz + jitter), 0.0, 63.0) : 0.0;
    Candidate c{};
    c.report.gnssId = static_cast<uint8_t>(sat.gnss);
    c.report.svId = sat.svId;
    c.report.cno = static_cast<uint8_t>(cno);
    c.report.elev = static_cast<int8_t>(std::clamp(std::lround(sat.elevationDeg), 0L, 90L));
    // Rounding can reach 360, as for 359.7 degrees; the remainder turns that into 0.
    c.report.azim = static_cast<int16_t>(std::lround(sat.azimuthDeg) % 360);
    const uint32_t quality = !acquired ? 1 : (cno < 26.0 ? 4 : 7);
    const uint32_t health = sat.healthy ? 1 : 2;
    // Quality stays in bits 0 to 2 and health starts at bit 4, leaving bit 3 free for the used
    // mark set later. An acquired, healthy satellite at 40 dBHz gets 0x1917, and 0x191F once used.
    c.report.flags = quality | (health << 4) | (acquired ? (1u << 8) | (1u << 11) : 0u) | (1u << 12);
    // SBAS satellites are listed but don't count towards the fix.
    c.usable = acquired && sat.healthy && sat.gnss != GnssId::Sbas &&
               sat.elevationDeg >= kElevationMaskDeg && cno >= kMinimumUsableCno;
    usable += c.usable ? 1 : 0;
    candidates.push_back(c);
  }
  // Whether there is a fix is known only after all satellites are counted, hence the second pass
  // that marks the used ones and gives them residuals.
  s.fix = elapsedMs >= config_.fixAfterMs && usable >= config_.minimumSatellitesForFix;
  for (Candidate& c : candidates) {
    if (s.fix && c.usable) {
      c.report.flags |= SatelliteReport::kFlagUsed;
      c.report.prRes = static_cast<int16_t>(
          std::lround(Between(-45.0, 45.0, seed, kNoiseResidual + c.report.gnssId * 256u + c.report.svId, epochKey)));
    }
    s.satellites.push_back(c.report);
  }

  // Time: the epoch falls on the UTC grid; its estimate is off by the receiver's time error.
  const double nanoError = s.fix ? Between(-25.0, 25.0, seed, kNoiseNano, epochKey)
                                 : Between(-400000.0, 400000.0, seed, kNoiseNano, epochKey);
  const int64_t second = FloorDiv(unixMs, 1000);
  s.utc = UtcFromUnixMs(second * 1000);
  s.utc.millisecond = 0;
  // utc stays on the epoch's own second and nano carries the rest, error included: an epoch on the
  // whole second with an error of -17 ns reports nano -17, not the previous second.
  s.nano = static_cast<int32_t>((unixMs - second * 1000) * 1000000 + std::lround(nanoError));
  s.valid = s.fix ? config_.validWithFix : config_.validWithoutFix;
  s.tAccNs = s.fix ? static_cast<uint32_t>(std::lround(Between(12.0, 30.0, seed, kNoiseTAcc, epochKey)))
                   : 0xFFFFFFFFu;

  if (s.fix) {
    s.fixType = 3;
    s.flags = 0x01;   // gnssFixOK
    s.flags2 = 0xE0;  // confirmed date and time available
    s.position = config_.position;
    if (config_.positionNoiseMm > 0) {
      const double n = config_.positionNoiseMm;
      const double north = Between(-n, n, seed, kNoiseNorth, epochKey);
      const double east = Between(-n, n, seed, kNoiseEast, epochKey);
      const double up = Between(-1.5 * n, 1.5 * n, seed, kNoiseUp, epochKey);
      const double mmPerLatUnit = 11.132;  // 1e-7 degree of latitude
      // A degree of longitude shrinks with the cosine of the latitude; the floor of 0.01 keeps the
      // division below bounded near the poles.
      const double cosLat = std::max(std::cos(config_.position.lat * 1e-7 * std::numbers::pi / 180.0), 0.01);
      s.position.lat += static_cast<int32_t>(std::lround(north / mmPerLatUnit));
      s.position.lon += static_cast<int32_t>(std::lround(east / (mmPerLatUnit * cosLat)));
      s.position.heightMm += static_cast<int32_t>(std::lround(up));
      // The same offset goes to both heights, so the gap between ellipsoid and mean sea level
      // stays constant.
      s.position.hMslMm += static_cast<int32_t>(std::lround(up));
    }
    // Valid only now that the satellite list is filled and marked.
    const int used = s.UsedCount();
    // Accuracy scales with 8 / used: 8 satellites give 900 to 1600 mm, 16 give half of that, and 4
    // or fewer give double.
    s.hAccMm = static_cast<uint32_t>(std::lround(Between(900.0, 1600.0, seed, kNoiseHAcc, epochKey) * 8.0 / std::max(used, 4)));
    s.vAccMm = static_cast<uint32_t>(std::lround(Between(1400.0, 2600.0, seed, kNoiseVAcc, epochKey) * 8.0 / std::max(used, 4)));
    // In units of 0.01: 8 used satellites give 90 + 75 = 165, a PDOP of 1.65.
    s.pDop = static_cast<uint16_t>(90 + 600 / std::max(used, 1));
    const ClockEstimate clock = ClockAt(seed, static_cast<double>(elapsedMs) / 1000.0, epochKey);
    s.clkBNs = clock.biasNs;
    s.clkDNsPerS = clock.driftNsPerS;
    s.clockTAccNs = s.tAccNs;
    s.fAccPsPerS = static_cast<uint32_t>(std::lround(Between(90.0, 260.0, seed, kNoiseFAcc, epochKey)));
  } else {
    // Without a fix the estimates read as the largest value, while position, fix type, clock bias
    // and drift keep their zero defaults.
    s.hAccMm = 0xFFFFFFFFu;
    s.vAccMm = 0xFFFFFFFFu;
    s.pDop = 9999;
    s.clockTAccNs = 0xFFFFFFFFu;
    s.fAccPsPerS = 0xFFFFFFFFu;
  }
  return s;
}

}  // namespace qtx::sim
