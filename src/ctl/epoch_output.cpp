// Printing navigation epochs.
#include "epoch_output.h"

#include <QJsonArray>
#include <array>
#include <cmath>
#include <cstdio>

#include "json_output.h"

namespace qtx::ctl {

namespace {

// A missing value prints as "-", so the key or column stays in place.
std::string Optional(const std::optional<double>& value) {
  return value ? DecimalText(*value) : std::string("-");
}

// std::to_string promotes the uint8_t to int, so 12 prints as "12" and not as the character with
// that code.
std::string Count(const std::optional<uint8_t>& value) {
  return value ? std::to_string(*value) : std::string("-");
}

// C/N0 in the text output: one decimal is the receiver's precision per satellite.
std::string OneDecimal(const std::optional<double>& value) {
  // NaN and infinity print like a missing value, so no "nan" or "inf" reaches the output here.
  if (!value || !std::isfinite(*value)) return "-";
  char text[32];
  // 41.26 becomes "41.3". snprintf cuts at the buffer's size, so an absurdly large value is
  // shortened instead of overrunning it.
  std::snprintf(text, sizeof text, "%.1f", *value);
  return text;
}

// utc_unix_ms counts only while utc_valid is set; the JSON below applies the same test but gives
// null.
std::string Utc(const NavEpoch& epoch) {
  return epoch.utc_valid ? Iso8601UtcText(epoch.utc_unix_ms) : std::string("unknown");
}

}  // namespace

// The code is the index into kNames: 3 gives "3d" and 4 gives "gnss+dr". A code past the table,
// such as 7, prints as "7". The order of the names is therefore part of the mapping, and a new
// name can only go at the end.
std::string FixTypeText(uint8_t fixType) {
  static constexpr std::array<const char*, 6> kNames = {"none", "dead-reckoning", "2d",
                                                        "3d",   "gnss+dr",        "time-only"};
  return fixType < kNames.size() ? kNames[fixType] : std::to_string(fixType);
}

// Every key is printed for every epoch, with "-" or "unknown" where there is no value, so a reader
// can count on finding each of them. Each line, the last included, ends in a newline.
std::string EpochKeyValueText(const NavEpoch& e) {
  std::string text;
  text += std::string("antenna=") + (e.antenna_ok ? "ok" : "shorted") + "\n";
  text += std::string("signal=") + (e.signal_ok ? "ok" : "none") + "\n";
  text += "fix=" + FixTypeText(e.fix_type) + "\n";
  text += std::string("fix_ok=") + (e.fix_ok ? "yes" : "no") + "\n";
  text += "utc=" + Utc(e) + "\n";
  text += "lat_deg=" + DecimalText(e.lat_deg) + "\n";
  text += "lon_deg=" + DecimalText(e.lon_deg) + "\n";
  text += "alt_msl_m=" + DecimalText(e.alt_msl_m) + "\n";
  text += "satellites_used=" + std::to_string(e.satellites_used) + "\n";
  text += "satellites_with_signal=" + Count(e.satellites_with_signal) + "\n";
  text += "cno_avg_dbhz=" + OneDecimal(e.cno_avg_dbhz) + "\n";
  text += "drift_ns_per_s=" + Optional(e.drift_ns_per_s) + "\n";
  text += "time_accuracy_ns=" + DecimalText(e.time_accuracy_ns) + "\n";
  text += "clock_bias_ns=" + Optional(e.clock_bias_ns) + "\n";
  return text;
}

// Goes through the same helpers as the key=value text, so both spell a value alike. The line has
// no newline at its end; whoever prints it must add one.
std::string EpochLineText(const NavEpoch& e) {
  return Utc(e) + " fix=" + FixTypeText(e.fix_type) + " sats=" + std::to_string(e.satellites_used) +
         " signal_sats=" + Count(e.satellites_with_signal) +
         " cno=" + OneDecimal(e.cno_avg_dbhz) + " lat=" + DecimalText(e.lat_deg) +
         " lon=" + DecimalText(e.lon_deg) + " alt=" + DecimalText(e.alt_msl_m) +
         " drift=" + Optional(e.drift_ns_per_s) + " antenna=" + (e.antenna_ok ? "ok" : "shorted") +
         " signal=" + (e.signal_ok ? "ok" : "none");
}

// The two extra columns follow the history's own, so header and row must be extended together and
// in the same order.
std::string WatchCsvHeader() { return NavEpochCsvHeader() + ",time_accuracy_ns,clock_bias_ns"; }

std::string WatchCsvRow(const NavEpoch& e) {
  // A missing clock bias leaves the field empty instead of "-", which keeps the comma count
  // constant and the column numeric.
  return NavEpochCsvRow(e) + "," + DecimalText(e.time_accuracy_ns) + "," +
         (e.clock_bias_ns ? DecimalText(*e.clock_bias_ns) : std::string());
}

QJsonObject EpochJson(const NavEpoch& e) {
  QJsonObject o;
  // QJsonValue has constructors for int, double and qint64; the cast picks the 64-bit integer one
  // without ambiguity.
  o[QStringLiteral("itow_ms")] = static_cast<qint64>(e.itow_ms);
  // A default QJsonValue is null, so the key stays in the object when the time is not valid.
  o[QStringLiteral("utc")] = e.utc_valid ? JsonText(Iso8601UtcText(e.utc_unix_ms)) : QJsonValue();
  o[QStringLiteral("utc_unix_ms")] =
      e.utc_valid ? QJsonValue(static_cast<qint64>(e.utc_unix_ms)) : QJsonValue();
  // The raw code goes out here, not the name FixTypeText gives in the text outputs.
  o[QStringLiteral("fix_type")] = e.fix_type;
  o[QStringLiteral("fix_ok")] = e.fix_ok;
  o[QStringLiteral("antenna_ok")] = e.antenna_ok;
  o[QStringLiteral("signal_ok")] = e.signal_ok;
  o[QStringLiteral("lat_deg")] = e.lat_deg;
  o[QStringLiteral("lon_deg")] = e.lon_deg;
  o[QStringLiteral("alt_msl_m")] = e.alt_msl_m;
  o[QStringLiteral("satellites_used")] = e.satellites_used;
  o[QStringLiteral("satellites_with_signal")] =
      e.satellites_with_signal ? QJsonValue(*e.satellites_with_signal) : QJsonValue();
  o[QStringLiteral("cno_avg_dbhz")] = JsonNumber(e.cno_avg_dbhz);
  o[QStringLiteral("drift_ns_per_s")] = JsonNumber(e.drift_ns_per_s);
  o[QStringLiteral("time_accuracy_ns")] = e.time_accuracy_ns;
  o[QStringLiteral("clock_bias_ns")] = JsonNumber(e.clock_bias_ns);
  QJsonArray satellites;
  // An epoch without satellites gives an empty array, not null.
  for (const SatelliteSignal& s : e.satellites) {
    QJsonObject sat;
    sat[QStringLiteral("gnss_id")] = s.gnss_id;
    sat[QStringLiteral("sv_id")] = s.sv_id;
    sat[QStringLiteral("cno_dbhz")] = s.cno_dbhz;
    satellites.append(sat);
  }
  o[QStringLiteral("satellites")] = satellites;
  return o;
}

}  // namespace qtx::ctl
