// Decoding of the receiver's NAV-PVT, NAV-CLOCK and NAV-SAT payloads at their field offsets, and
// the navigation epochs assembled from them, with their CSV line.
#include "gnss/nav_messages.h"

#include <QString>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "base/log_categories.h"
#include "gnss/satellite_chart.h"

namespace qtx {

// Payload bytes become small structs through bounds-checked decoders that answer nullopt when
// fields are missing. NavEpochAssembler screens each message by class, id and length, then folds
// it into the single pending epoch, matched by iTOW. That epoch leaves through TakePending when it
// is complete, overtaken, due or flushed, and is discarded there if no NAV-PVT came. Callers must
// look at the result of every message, since the one that opens a new epoch returns the previous
// one. The calendar helpers below turn NAV-PVT's UTC fields into Unix milliseconds and back into
// text for the CSV row.
std::optional<NavPvt> DecodeNavPvt(std::span<const uint8_t> payload) {
  if (payload.size() < kNavPvtMinLength) return std::nullopt;
  NavPvt pvt;
  pvt.year = ReadU16Le(payload, 4);
  pvt.month = ReadU8(payload, 6);
  pvt.day = ReadU8(payload, 7);
  pvt.hour = ReadU8(payload, 8);
  pvt.min = ReadU8(payload, 9);
  pvt.sec = ReadU8(payload, 10);
  pvt.valid = ReadU8(payload, 11);
  pvt.tAcc = ReadU32Le(payload, 12);
  pvt.nano = ReadI32Le(payload, 16);
  pvt.lon = ReadI32Le(payload, 24);
  pvt.lat = ReadI32Le(payload, 28);
  pvt.hMSL = ReadI32Le(payload, 36);
  pvt.iTOW = ReadU32Le(payload, 0);
  pvt.fixType = ReadU8(payload, 20);
  pvt.flags = ReadU8(payload, 21);
  pvt.numSV = ReadU8(payload, 23);
  return pvt;
}

// For NAV-SAT only the header counts here, because DecodeNavSatBlock checks each satellite block
// on its own; a message cut off in the middle of its blocks still passes.
std::optional<std::size_t> NavPayloadNeeded(uint8_t messageClass, uint8_t messageId) {
  if (messageClass != kUbxClassNav) return std::nullopt;
  switch (messageId) {
    case kUbxIdNavPvt:
      return kNavPvtMinLength;
    case kUbxIdNavClock:
      return kNavClockMinLength;
    case kUbxIdNavSat:
      return kNavSatHeaderLength;
    default:
      return std::nullopt;
  }
}

namespace {

// "NAV-PVT", or the class and id in hexadecimal for a message without a name here.
QString UbxMessageName(uint8_t messageClass, uint8_t messageId) {
  if (messageClass == kUbxClassNav) {
    if (messageId == kUbxIdNavPvt) return QStringLiteral("NAV-PVT");
    if (messageId == kUbxIdNavClock) return QStringLiteral("NAV-CLOCK");
    if (messageId == kUbxIdNavSat) return QStringLiteral("NAV-SAT");
  }
  return QStringLiteral("class 0x%1 id 0x%2")
      .arg(messageClass, 2, 16, QLatin1Char('0'))
      .arg(messageId, 2, 16, QLatin1Char('0'));
}

}  // namespace

bool UnusedUbxLog::Usable(uint8_t messageClass, uint8_t messageId, std::size_t length) {
  const std::optional<std::size_t> needed = NavPayloadNeeded(messageClass, messageId);
  if (needed && length >= *needed) return true;
  // Class in the high byte, id in the low one: NAV-PVT gives 0x0107. Runts and unknown messages
  // share the list, and the search is linear, which suits the few distinct keys expected.
  const auto key = static_cast<uint16_t>(messageClass << 8 | messageId);
  const bool first = std::find(told_.begin(), told_.end(), key) == told_.end();
  if (first) told_.push_back(key);
  const QString from = source_.empty() ? QString() : QString::fromStdString(source_) + QStringLiteral(": ");
  const QString name = UbxMessageName(messageClass, messageId);
  // A length requirement exists only for messages that are decoded, so reaching this point with
  // one means the payload was too short; without one the message is unknown.
  if (needed) {
    const QString text = QStringLiteral("%1%2 of %3 bytes is shorter than the %4 its fields take: dropped")
                             .arg(from, name)
                             .arg(length)
                             .arg(*needed);
    if (first) {
      qCWarning(lcUbx).noquote() << text;
    } else {
      qCDebug(lcUbx).noquote() << text;
    }
    return false;
  }
  const QString text =
      QStringLiteral("%1%2 (%3 bytes) is not a message this program reads: ignored")
          .arg(from, name)
          .arg(length);
  if (first) {
    qCInfo(lcUbx).noquote() << text;
  } else {
    qCDebug(lcUbx).noquote() << text;
  }
  return false;
}

// All three bits must be set: 0x07 passes, 0x03 does not. FoldPvt is less strict and does without
// the third bit.
bool DateTimeValid(uint8_t valid) { return (valid & 0x07) == 0x07; }

std::optional<uint32_t> DecodeNavITow(std::span<const uint8_t> payload) {
  if (payload.size() < 4) return std::nullopt;
  return ReadU32Le(payload, 0);
}

std::optional<int32_t> DecodeNavClockDrift(std::span<const uint8_t> payload) {
  if (payload.size() < kNavClockMinLength) return std::nullopt;
  return ReadI32Le(payload, 8);
}

std::optional<int32_t> DecodeNavClockBias(std::span<const uint8_t> payload) {
  if (payload.size() < kNavClockMinLength) return std::nullopt;
  return ReadI32Le(payload, 4);
}

// The block count is taken as announced, without comparing it to the payload length;
// DecodeNavSatBlock does that for each block.
std::optional<NavSatHeader> DecodeNavSatHeader(std::span<const uint8_t> payload) {
  if (payload.size() < kNavSatHeaderLength) return std::nullopt;
  return NavSatHeader{ReadU8(payload, 5)};
}

std::optional<NavSatBlock> DecodeNavSatBlock(std::span<const uint8_t> payload, std::size_t n) {
  // numSvs is at most 255, but n comes from the caller: keep the end arithmetic from wrapping.
  const std::size_t max_blocks =
      payload.size() < kNavSatHeaderLength
          ? 0
          : (payload.size() - kNavSatHeaderLength) / kNavSatBlockLength;
  // Only whole blocks count: 44 bytes hold (44 - 8) / 12 = 3, so n may be 0 to 2. Block 2 starts
  // at byte 32, and its highest byte read is 40.
  if (n >= max_blocks) return std::nullopt;
  const std::size_t base = kNavSatHeaderLength + kNavSatBlockLength * n;
  return NavSatBlock{ReadU8(payload, base + 2), ReadI8(payload, base + 3),
                     ReadU8(payload, base + 8), ReadU8(payload, base), ReadU8(payload, base + 1)};
}

namespace {

constexpr uint8_t kValidDate = 0x01;
constexpr uint8_t kValidTime = 0x02;
constexpr int64_t kNsPerMs = 1000000;
constexpr uint32_t kMsPerWeek = 604800000;
// The epoch intervals receivers run at, 50 Hz to one in 10 s.
constexpr uint32_t kShortestIntervalMs = 20;
constexpr uint32_t kLongestIntervalMs = 10000;

// Division rounding toward negative infinity, where C++ rounds toward zero. Times before 1970 need
// it: -1 ms belongs to day -1, not day 0. The divisor must not be zero.
int64_t FloorDiv(int64_t n, int64_t d) {
  const int64_t q = n / d;
  return (n % d != 0 && (n < 0) != (d < 0)) ? q - 1 : q;
}

// Days from 1970-01-01 to a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // falls at the very end of its year.
  y -= m <= 2 ? 1 : 0;
  const int64_t era = FloorDiv(y, 400);
  const int64_t yoe = y - era * 400;
  // Day of the March-based year, from 0: 1 March gives 0, and 1 January gives (153 * 10 + 2) / 5 =
  // 306.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 Gregorian years have 146097 days. For 1970-01-01 the era is 4 and doe is 135080, which add
  // up to 719468, so the result is 0.
  return era * 146097 + doe - 719468;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  // The month must already be 1 to 12, as it indexes the table. UnixMsFromUtcFields tests the
  // month before it calls this.
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

void FoldPvt(NavEpoch& epoch, const NavPvt& pvt) {
  epoch.fix_type = pvt.fixType;
  epoch.fix_ok = pvt.gnssFixOK();
  epoch.satellites_used = pvt.numSV;
  epoch.lat_deg = pvt.lat / 1e7;  // a division, so the text of the degrees has no binary tail
  epoch.lon_deg = pvt.lon / 1e7;
  epoch.alt_msl_m = pvt.hMSL / 1e3;
  epoch.time_accuracy_ns = static_cast<double>(pvt.tAcc);
  // Date and time bits suffice here, so valid = 0x03 gives the epoch a UTC time although
  // DateTimeValid rejects it.
  const bool flagged = (pvt.valid & (kValidDate | kValidTime)) == (kValidDate | kValidTime);
  const std::optional<int64_t> utc =
      UnixMsFromUtcFields(pvt.year, pvt.month, pvt.day, pvt.hour, pvt.min, pvt.sec, pvt.nano);
  epoch.utc_valid = flagged && utc.has_value();
  epoch.utc_unix_ms = epoch.utc_valid ? *utc : 0;
}

void FoldSat(NavEpoch& epoch, std::span<const uint8_t> payload) {
  const std::optional<NavSatHeader> header = DecodeNavSatHeader(payload);
  if (!header) return;
  // The same satellites the chart draws as bars, at most one per bar.
  ChartTally tally;
  // A second NAV-SAT for the same epoch replaces the first one's satellites instead of adding to
  // them.
  epoch.satellites.clear();
  for (std::size_t n = 0; n < header->numSvs; ++n) {
    const std::optional<NavSatBlock> block = DecodeNavSatBlock(payload, n);
    // Blocks announced beyond the payload's end arrive here as nullopt. The dereferences below
    // rely on TakeSatellite returning false for those.
    if (!TakeSatellite(tally, block)) continue;
    epoch.satellites.push_back(SatelliteSignal{block->gnssId, block->svId, block->cno});
  }
  // Set even when no satellite qualified, so 0 stays distinct from an epoch without NAV-SAT. The
  // cast cannot truncate, since numSvs is at most 255.
  epoch.satellites_with_signal = static_cast<uint8_t>(epoch.satellites.size());
  // Leaves before the division by zero below, and clears an average that an earlier NAV-SAT of
  // this epoch may have set.
  if (epoch.satellites.empty()) {
    epoch.cno_avg_dbhz.reset();
    return;
  }
  double sum = 0;
  for (const SatelliteSignal& s : epoch.satellites) sum += s.cno_dbhz;
  epoch.cno_avg_dbhz = sum / static_cast<double>(epoch.satellites.size());
}

}  // namespace

std::optional<NavEpoch> NavEpochAssembler::OnUbxMessage(uint8_t messageClass, uint8_t messageId,
                                                        std::span<const uint8_t> payload,
                                                        int64_t nowMs, UnusedUbxLog* log) {
  // Both branches apply the same length rule; the log only adds the reason. Past this point the
  // class is NAV and the id is one of the three, so the code below tests the id alone.
  if (log != nullptr) {
    if (!log->Usable(messageClass, messageId, payload.size())) return std::nullopt;
  } else if (const auto needed = NavPayloadNeeded(messageClass, messageId);
             !needed || payload.size() < *needed) {
    return std::nullopt;
  }
  if (messageId == kUbxIdNavPvt) {
    const std::optional<NavPvt> pvt = DecodeNavPvt(payload);
    return pvt ? OnNavPvt(*pvt, nowMs) : std::nullopt;
  }
  const std::optional<uint32_t> itow = DecodeNavITow(payload);
  if (!itow) return std::nullopt;
  if (messageId == kUbxIdNavClock) {
    const std::optional<int32_t> drift = DecodeNavClockDrift(payload);
    if (!drift) return std::nullopt;
    return Fold(kClock, *itow, nullptr, drift, DecodeNavClockBias(payload), payload, nowMs);
  }
  if (!DecodeNavSatHeader(payload)) return std::nullopt;
  return Fold(kSat, *itow, nullptr, std::nullopt, std::nullopt, payload, nowMs);
}

std::optional<NavEpoch> NavEpochAssembler::OnNavPvt(const NavPvt& pvt, int64_t nowMs) {
  return Fold(kPvt, pvt.iTOW, &pvt, std::nullopt, std::nullopt, {}, nowMs);
}

std::optional<NavEpoch> NavEpochAssembler::Fold(Kind kind, uint32_t itow, const NavPvt* pvt,
                                                std::optional<int32_t> drift,
                                                std::optional<int32_t> bias,
                                                std::span<const uint8_t> payload, int64_t nowMs) {
  // Too late for its epoch, which went out complete or on time, or which a later one followed:
  // there is nothing to add it to.
  if ((!pending_ || pending_->epoch.itow_ms != itow) && TooLate(itow)) return std::nullopt;
  std::optional<NavEpoch> handedOut;
  // Any other iTOW that gets this far starts a later epoch and closes the waiting one. With 1000
  // waiting, a message for 2000 returns epoch 1000, or nothing if that had no NAV-PVT, and is
  // itself folded into a new epoch.
  if (pending_ && pending_->epoch.itow_ms != itow) handedOut = TakePending();
  if (!pending_) {
    pending_.emplace(Pending{NavEpoch{}, 0, 0});
    pending_->epoch.itow_ms = itow;
  }
  Pending& pending = *pending_;
  // Leaving before pvtArrivalMs is touched also keeps a repeated NAV-PVT from postponing the due
  // time.
  if (kind == kPvt && (pending.kinds & kPvt) != 0) return handedOut;  // a repeat changes nothing
  if (kind == kPvt) {
    FoldPvt(pending.epoch, *pvt);
    pending.pvtArrivalMs = nowMs;
    // The receiver's own interval; a gap (a restart, a lost epoch) or nonsense changes nothing.
    if (lastPvtItow_ && itow > *lastPvtItow_ && itow - *lastPvtItow_ >= kShortestIntervalMs &&
        itow - *lastPvtItow_ <= kLongestIntervalMs) {
      intervalMs_ = itow - *lastPvtItow_;
    }
    // Stored even when the step was rejected, so the next one is measured from here: 1000, 50000,
    // 51000 skips the gap of 49000 and then yields 1000. At the week's wrap iTOW falls, and the
    // old interval stays.
    lastPvtItow_ = itow;
  }
  if (kind == kClock) {
    pending.epoch.drift_ns_per_s = static_cast<double>(*drift);
    if (bias) pending.epoch.clock_bias_ns = static_cast<double>(*bias);
  }
  if (kind == kSat) FoldSat(pending.epoch, payload);
  pending.kinds |= kind;

  // Nothing more of this epoch can come once all three are in. (It took three calls, so none of
  // them handed out the epoch before.)
  if (pending.kinds == (kPvt | kClock | kSat)) return TakePending();
  return handedOut;
}

bool NavEpochAssembler::TooLate(uint32_t itow) const {
  // An empty optional never equals a value, so nothing is refused here before the first handover.
  // Stragglers of an epoch that went out complete stop here.
  if (lastHandedOutItow_ == itow) return true;
  if (!pending_) return false;
  // Earlier than the waiting epoch by less than half a week (iTOW wraps at the week's end).
  const uint32_t behind = (pending_->epoch.itow_ms + kMsPerWeek - itow) % kMsPerWeek;
  // With 1000 waiting, 604799000 is 2000 behind across the week's wrap and too late. With
  // 604799000 waiting, 0 comes out as 604799000 behind, more than half a week, and so counts as
  // later.
  return behind != 0 && behind < kMsPerWeek / 2;
}

std::optional<int64_t> NavEpochAssembler::DueMs() const {
  // An epoch holding only NAV-CLOCK or NAV-SAT has no due time; it waits for its NAV-PVT or for a
  // later epoch to displace it.
  if (!pending_ || (pending_->kinds & kPvt) == 0) return std::nullopt;
  return pending_->pvtArrivalMs + intervalMs_;
}

std::optional<NavEpoch> NavEpochAssembler::HandOutDue(int64_t nowMs) {
  const std::optional<int64_t> due = DueMs();
  // The due moment itself counts: arrival at 5000 with an interval of 1000 hands out from 6000 on.
  if (!due || nowMs < *due) return std::nullopt;
  return TakePending();
}

std::optional<NavEpoch> NavEpochAssembler::Flush() { return TakePending(); }

// Forgetting the last iTOW matters after a reconnect, when the same value may come again and would
// otherwise be refused. The interval returns to the default its declaration gives.
void NavEpochAssembler::Reset() {
  pending_.reset();
  lastHandedOutItow_.reset();
  lastPvtItow_.reset();
  intervalMs_ = 1000;
  status_ = 0;
}

std::optional<NavEpoch> NavEpochAssembler::TakePending() {
  if (!pending_) return std::nullopt;
  Pending pending = std::move(*pending_);
  // Emptied before the NAV-PVT test, so an epoch that fails it is discarded and the slot is free
  // for the next. Its iTOW is not recorded as handed out.
  pending_.reset();
  // An epoch without its NAV-PVT has no position or time to report.
  if ((pending.kinds & kPvt) == 0) return std::nullopt;
  lastHandedOutItow_ = pending.epoch.itow_ms;
  // The status is read at handover, not when the messages came, so the epoch carries the latest
  // byte set by then.
  pending.epoch.antenna_ok = (status_ & kStatusAntennaOkBit) != 0;
  pending.epoch.signal_ok = (status_ & kStatusSignalOkBit) != 0;
  return std::move(pending.epoch);
}

std::optional<int64_t> UnixMsFromUtcFields(int year, int month, int day, int hour, int minute,
                                           int second, int64_t nanoseconds) {
  // Second 60 is a leap second, which Unix time counts as the next second's start.
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour < 0 ||
      hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 60) {
    return std::nullopt;
  }
  const int64_t days = DaysFromCivil(year, month, day);
  const int64_t seconds = ((days * 24 + hour) * 60 + minute) * 60 + second;
  // Adding half a millisecond before flooring rounds to nearest, for negative values too: -600000
  // ns gives -1 ms. The nanoseconds are not range-checked, and 999600000 rounds to 1000 ms, which
  // carries into the next second.
  return seconds * 1000 + FloorDiv(nanoseconds + kNsPerMs / 2, kNsPerMs);
}

std::string Iso8601UtcText(int64_t unixMs) {
  const int64_t days = FloorDiv(unixMs, 86400000);
  // Flooring the days keeps this within 0 to 86399999: for -1 it is 86399999, shown as
  // 1969-12-31T23:59:59.999Z.
  const int64_t msOfDay = unixMs - days * 86400000;
  // Civil date from days since 1970-01-01.
  const int64_t z = days + 719468;
  const int64_t era = FloorDiv(z, 146097);
  const int64_t doe = z - era * 146097;
  // The corrections take out the leap days before dividing by 365. The era's last day, 146096,
  // becomes 145999 and gives year 399; undivided by them it would give 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0. Day 306 gives (5 * 306 + 2) / 153 = 10, which the next lines
  // turn into day 1 of month 1.
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  char text[96];
  std::snprintf(
      text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld.%03lldZ",
      static_cast<long long>(y), static_cast<long long>(m), static_cast<long long>(d),
      static_cast<long long>(msOfDay / 3600000), static_cast<long long>(msOfDay / 60000 % 60),
      static_cast<long long>(msOfDay / 1000 % 60), static_cast<long long>(msOfDay % 1000));
  return text;
}

std::string DecimalText(double value) {
  // Infinity and NaN become empty text, so the CSV shows an empty cell.
  if (!std::isfinite(value)) return {};
  char text[400];  // a fixed-notation double needs at most 309 digits before the point
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  if (result.ec != std::errc{}) return {};
  std::string out(text, result.ptr);
  return out == "-0" ? "0" : out;
}

std::string NavEpochCsvHeader() {
  return "utc,fix_type,satellites_used,satellites_with_signal,cno_avg_dbhz,antenna_ok,signal_ok,"
         "lat_deg,lon_deg,alt_msl_m,drift_ns_per_s";
}

// Cells must follow the column order of NavEpochCsvHeader. No cell needs quoting, because
// DecimalText writes a point whatever the locale and the other cells hold no comma.
std::string NavEpochCsvRow(const NavEpoch& epoch) {
  const auto flag = [](bool b) { return std::string(b ? "1" : "0"); };
  const auto optional = [](const std::optional<double>& v) {
    return v ? DecimalText(*v) : std::string();
  };
  std::string row;
  row += epoch.utc_valid ? Iso8601UtcText(epoch.utc_unix_ms) : std::string();
  row += ',' + std::to_string(epoch.fix_type);
  row += ',' + std::to_string(epoch.satellites_used);
  // A NAV-SAT without usable satellites writes 0 here, while an epoch without NAV-SAT leaves the
  // cell empty.
  row += ',' + (epoch.satellites_with_signal ? std::to_string(*epoch.satellites_with_signal)
                                             : std::string());
  row += ',' + optional(epoch.cno_avg_dbhz);
  row += ',' + flag(epoch.antenna_ok);
  row += ',' + flag(epoch.signal_ok);
  // The position is written whatever the fix, so a reader has to consult fix_type before relying
  // on it.
  row += ',' + DecimalText(epoch.lat_deg);
  row += ',' + DecimalText(epoch.lon_deg);
  row += ',' + DecimalText(epoch.alt_msl_m);
  row += ',' + optional(epoch.drift_ns_per_s);
  return row;
}

}  // namespace qtx
