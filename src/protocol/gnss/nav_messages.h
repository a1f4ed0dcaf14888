// The receiver's NAV messages: the payloads of the verified frames of gnss/ubx_parser.h decoded
// at their field offsets (NAV-PVT, NAV-CLOCK, NAV-SAT), for the window's HandleUbxMessage, the
// history and the service; and the navigation epochs assembled from them, with their CSV line,
// for the history, the service and the command line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/little_endian.h"
#include "device/input_report_fields.h"

namespace qtx {

inline constexpr uint8_t kUbxClassNav = 0x01;
inline constexpr uint8_t kUbxIdNavPvt = 0x07;
inline constexpr uint8_t kUbxIdNavClock = 0x22;
inline constexpr uint8_t kUbxIdNavSat = 0x35;
inline constexpr uint8_t kUbxIdNavTimeGps = 0x20;
inline constexpr uint8_t kUbxIdNavEoe = 0x61;
// The receiver's message-rate message, which sets and reports the rate of another message.
inline constexpr uint8_t kUbxClassCfg = 0x06;
inline constexpr uint8_t kUbxIdCfgMsg = 0x01;

// The NAV-PVT fields the window uses, under their receiver names.
struct NavPvt {
  uint16_t year = 0;
  uint8_t month = 0;
  uint8_t day = 0;
  uint8_t hour = 0;
  uint8_t min = 0;
  uint8_t sec = 0;
  uint8_t valid = 0;  // bit 0 date valid, bit 1 time valid, bit 2 fully resolved
  uint32_t tAcc = 0;  // time accuracy estimate, ns
  int32_t nano = 0;   // fraction of the second, ns, may be negative
  int32_t lon = 0;    // 1e-7 degree
  int32_t lat = 0;    // 1e-7 degree
  int32_t hMSL = 0;   // mm above mean sea level
  uint32_t iTOW = 0;  // ms of the GPS week: the epoch the message belongs to
  uint8_t fixType = 0;  // 0 none, 1 dead reckoning, 2 2D, 3 3D, 4 GNSS + dead reckoning, 5 time
  uint8_t flags = 0;    // bit 0 gnssFixOK
  uint8_t numSV = 0;    // satellites the solution used
  bool gnssFixOK() const { return (flags & 0x01) != 0; }
};

// The last byte read is hMSL's, so a shorter message is ignored.
inline constexpr std::size_t kNavPvtMinLength = 40;
inline constexpr std::size_t kNavClockMinLength = 12;
inline constexpr std::size_t kNavSatHeaderLength = 8;
inline constexpr std::size_t kNavSatBlockLength = 12;

std::optional<NavPvt> DecodeNavPvt(std::span<const uint8_t> payload);

// The payload bytes the handling of a NAV-PVT, NAV-CLOCK or NAV-SAT reads at the least (its
// fields, or NAV-SAT's header); nullopt for every other message.
std::optional<std::size_t> NavPayloadNeeded(uint8_t messageClass, uint8_t messageId);

// Says why a verified receiver message goes unused, under the "qtx.ubx" logging category: a
// NAV-PVT, NAV-CLOCK or NAV-SAT too short for what its handling reads (only a faulty receiver
// sends one), or a message no handling takes. A healthy stream brings no runt and, besides the
// NAV messages, only the receiver's acknowledgements and answers, so by default it logs nothing;
// a stream of runts logs one warning per class and id of the source, the rest at debug level.
// The first unknown message of each class and id is info, the rest debug.
class UnusedUbxLog {
 public:
  explicit UnusedUbxLog(std::string source = {}) : source_(std::move(source)) {}
  // The device the messages come from, as the log lines name it.
  const std::string& Source() const { return source_; }
  // True for a NAV-PVT, NAV-CLOCK or NAV-SAT with the bytes its handling reads; otherwise
  // logs why the message goes unused and returns false.
  bool Usable(uint8_t messageClass, uint8_t messageId, std::size_t length);

 private:
  std::string source_;
  std::vector<uint16_t> told_;  // class << 8 | id of each message already logged above debug
};

// Date and time count only when date valid, time valid and fully resolved are all set.
bool DateTimeValid(uint8_t valid);

// iTOW, bytes 0 to 3 of every NAV message: the epoch the message belongs to.
std::optional<uint32_t> DecodeNavITow(std::span<const uint8_t> payload);

// NAV-CLOCK clkD, the receiver's clock drift in ns/s.
std::optional<int32_t> DecodeNavClockDrift(std::span<const uint8_t> payload);

// NAV-CLOCK clkB, the receiver's clock bias in ns.
std::optional<int32_t> DecodeNavClockBias(std::span<const uint8_t> payload);

struct NavSatHeader {
  uint8_t numSvs = 0;  // satellite blocks announced; may be more than the payload holds
};

// One satellite block of NAV-SAT, the fields the chart uses.
struct NavSatBlock {
  uint8_t cno = 0;    // dBHz
  int8_t elev = 0;    // degrees
  uint8_t flags = 0;  // lowest byte of the flags word
  uint8_t gnssId = 0;  // UBX GNSS identifier: 0 GPS, 1 SBAS, 2 Galileo, 3 BeiDou, 6 GLONASS
  uint8_t svId = 0;
  bool svUsed() const { return (flags & 0x08) != 0; }
};

std::optional<NavSatHeader> DecodeNavSatHeader(std::span<const uint8_t> payload);
// Block n, or nothing when the block does not lie wholly inside the payload.
std::optional<NavSatBlock> DecodeNavSatBlock(std::span<const uint8_t> payload, std::size_t n);

struct SatelliteSignal {
  uint8_t gnss_id = 0;
  uint8_t sv_id = 0;
  uint8_t cno_dbhz = 0;
  friend bool operator==(const SatelliteSignal&, const SatelliteSignal&) = default;
};

struct NavEpoch {
  uint32_t itow_ms = 0;
  bool utc_valid = false;             // NAV-PVT validDate and validTime both set
  int64_t utc_unix_ms = 0;            // NAV-PVT UTC, ms since 1970-01-01
  uint8_t fix_type = 0;               // NAV-PVT fixType (0 none .. 3 3D, 4 GNSS+DR, 5 time only)
  bool fix_ok = false;                // NAV-PVT gnssFixOK
  uint8_t satellites_used = 0;        // NAV-PVT numSV: satellites the receiver's solution used
  // NAV-SAT: the used satellites with a signal above the horizon, as the chart draws them; none
  // when the receiver sent no NAV-SAT for the epoch (many send it less often than NAV-PVT).
  std::optional<uint8_t> satellites_with_signal;
  std::optional<double> cno_avg_dbhz; // mean C/N0 of those satellites; none without any
  bool antenna_ok = false;            // device status byte bit 2 (antenna not shorted)
  bool signal_ok = false;             // device status byte bit 0
  double lat_deg = 0, lon_deg = 0, alt_msl_m = 0;
  std::optional<double> drift_ns_per_s;     // NAV-CLOCK clkD
  std::optional<double> clock_bias_ns;      // NAV-CLOCK clkB
  double time_accuracy_ns = 0;              // NAV-PVT tAcc
  std::vector<SatelliteSignal> satellites;  // the used satellites of the epoch's NAV-SAT
};

// Feeds decoded NAV messages and hands out one epoch per navigation solution. The receiver
// sends an epoch's NAV-PVT, NAV-CLOCK and NAV-SAT together, in an order of its own, all with
// the same iTOW, and may leave NAV-CLOCK or NAV-SAT out of any epoch. An epoch is handed out
// exactly once: as soon as all three are in, else with the first message of a later epoch, else
// by HandOutDue once one epoch interval has passed since its NAV-PVT arrived, so the last epoch
// before a pause is not held back. A message of an epoch already handed out, an epoch without
// NAV-PVT (it has no time or position), messages of other classes and ids, and payloads too
// short for their fields are dropped.
class NavEpochAssembler {
 public:
  // nowMs is the arrival time of the message, on any steady clock HandOutDue is given too.
  // With a log, a message that goes unused says why there.
  std::optional<NavEpoch> OnUbxMessage(uint8_t messageClass, uint8_t messageId,
                                       std::span<const uint8_t> payload, int64_t nowMs = 0,
                                       UnusedUbxLog* log = nullptr);
  // A NAV-PVT its caller has decoded, as OnUbxMessage takes it.
  std::optional<NavEpoch> OnNavPvt(const NavPvt& pvt, int64_t nowMs = 0);
  // The waiting epoch, once one epoch interval has passed since its NAV-PVT arrived.
  std::optional<NavEpoch> HandOutDue(int64_t nowMs);
  // When HandOutDue will hand out the waiting epoch; nullopt while none with NAV-PVT waits.
  std::optional<int64_t> DueMs() const;
  // The status byte of the device's latest input report; it goes into the next epoch handed out.
  void SetStatusByte(uint8_t status) { status_ = status; }
  // The epoch whose NAV-PVT is in but whose other messages are still awaited, handed out now.
  std::optional<NavEpoch> Flush();
  // Forgets everything, as after the device was lost.
  void Reset();

 private:
  enum Kind : uint8_t { kPvt = 1, kClock = 2, kSat = 4 };
  struct Pending {
    NavEpoch epoch;
    uint8_t kinds;  // the Kind bits of the messages folded in
    int64_t pvtArrivalMs = 0;
  };

  // One message of its kind and epoch, with its decoded fields (pvt for kPvt, drift and bias
  // for kClock, the payload for kSat).
  std::optional<NavEpoch> Fold(Kind kind, uint32_t itow, const NavPvt* pvt,
                               std::optional<int32_t> drift, std::optional<int32_t> bias,
                               std::span<const uint8_t> payload, int64_t nowMs);
  std::optional<NavEpoch> TakePending();
  bool TooLate(uint32_t itow) const;

  std::optional<Pending> pending_;
  std::optional<uint32_t> lastHandedOutItow_;
  std::optional<uint32_t> lastPvtItow_;
  int64_t intervalMs_ = 1000;  // between the last two NAV-PVT iTOWs; 1 s until two came
  uint8_t status_ = 0;
};

// Milliseconds since 1970-01-01 of a UTC date and time, the nanoseconds (which may be negative)
// rounded to the nearest millisecond; nullopt for a field out of range.
std::optional<int64_t> UnixMsFromUtcFields(int year, int month, int day, int hour, int minute,
                                           int second, int64_t nanoseconds);
// 2026-12-20T07:22:10.000Z.
std::string Iso8601UtcText(int64_t unixMs);
// The shortest text that reads back as value: point separator, never an exponent.
std::string DecimalText(double value);

// CSV: the header line and one row per epoch, without line ends. The UTC cell is empty when the
// time is not valid, booleans are 0 and 1, a missing value is an empty cell.
std::string NavEpochCsvHeader();
std::string NavEpochCsvRow(const NavEpoch& epoch);

}  // namespace qtx
