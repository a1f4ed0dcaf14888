// Writes the metrics page: a table of metric families, each drawing its samples from a device.
#include "metrics_exposition.h"

#include <array>
#include <charconv>
#include <cmath>
#include <functional>
#include <system_error>

namespace qtx::serve {
namespace {

// Families form the outer loop and devices the inner one, so all samples of one metric follow its
// HELP and TYPE lines as one group, as the text format requires. Each family holds a function that
// turns a DeviceMetrics into zero or more samples, and an empty vector keeps a missing value off
// the page. Samples mostly hold views into the device or into literals, so they must be used while
// that device lives. RenderMetrics then adds the labels, escaping their values, and turns each
// number into text.
constexpr double kNanosecondsPerSecond = 1e9;

struct Sample {
  // One label beyond serial: output for the frequencies, reason for a device that is down, kind
  // for the event counts.
  std::string_view labelName;
  // May view a string inside the DeviceMetrics, such as downReason or an event kind, so a source
  // must take its device by reference and never point this at a temporary.
  std::string_view labelValue;
  double value = 0;
  std::string_view suffix;  // _bucket, _sum or _count of a histogram
  // Owned, unlike the views above, because the text comes from SampleValueText as a temporary that
  // would be gone before the page is written.
  std::string le;           // a histogram bucket's upper bound
};

using SampleSource = std::function<std::vector<Sample>(const DeviceMetrics&)>;

struct MetricFamily {
  std::string_view name;
  std::string_view type;
  std::string_view help;
  SampleSource samples;
};

std::vector<Sample> One(double value) { return {Sample{{}, {}, value, {}, {}}}; }

// Tests whether a value is present, not whether it is nonzero, so a stored 0 still gives a sample.
// The divisor converts to the unit in the metric's name: a clock bias of 250 ns becomes 250 / 1e9
// = 2.5e-07 seconds.
template <typename T>
std::vector<Sample> IfPresent(const std::optional<T>& value, double divisor = 1.0) {
  if (!value) return {};
  return One(static_cast<double>(*value) / divisor);
}

double Bool(bool value) { return value ? 1.0 : 0.0; }

std::vector<Sample> HistogramSamples(const DeliveryDelayHistogram& histogram) {
  // Before the first delay is recorded the device has no histogram series at all, rather than
  // buckets that all read 0.
  if (histogram.count == 0) return {};
  std::vector<Sample> samples;
  for (std::size_t i = 0; i < kDeliveryDelayBounds.size(); ++i) {
    // Written without adding up, so cumulative[i] must already count every delay up to bound i, as
    // the le label means.
    samples.push_back({{}, {}, static_cast<double>(histogram.cumulative[i]), "_bucket",
                       SampleValueText(kDeliveryDelayBounds[i])});
  }
  // The format requires this last bucket to equal _count; it also takes in the delays above the
  // highest bound.
  samples.push_back({{}, {}, static_cast<double>(histogram.count), "_bucket", "+Inf"});
  samples.push_back({{}, {}, histogram.sum, "_sum", {}});
  samples.push_back({{}, {}, static_cast<double>(histogram.count), "_count", {}});
  return samples;
}

const std::array<MetricFamily, 21>& Families() {
  // Built once, on the first call, and in the order of the page. The array size must match the
  // entries: with fewer, the rest would be families with an empty name and an empty function,
  // which throws when called.
  static const std::array<MetricFamily, 21> families{{
      {"qtx_gpsdo_up", "gauge", "1 while the device is attached, open and bridged; 0 otherwise, with the reason as a label.",
       [](const DeviceMetrics& d) {
         // A device that is up ignores any reason still set, and one that is down without a reason
         // still shows 0, just without the label.
         if (d.up || d.downReason.empty()) return One(Bool(d.up));
         return std::vector<Sample>{{"reason", d.downReason, 0.0, {}, {}}};
       }},
      {"qtx_gpsdo_info", "gauge", "Identity of the device: serial number, model and firmware.",
       [](const DeviceMetrics&) { return One(1); }},
      {"qtx_gpsdo_antenna_ok", "gauge", "1 when the antenna is not shorted.",
       [](const DeviceMetrics& d) { return d.antennaOk ? One(Bool(*d.antennaOk)) : std::vector<Sample>{}; }},
      {"qtx_gpsdo_gnss_signal_ok", "gauge", "1 when the device reports a usable GNSS signal.",
       [](const DeviceMetrics& d) { return d.signalOk ? One(Bool(*d.signalOk)) : std::vector<Sample>{}; }},
      {"qtx_gpsdo_fix_type", "gauge",
       "GNSS fix type of the last navigation solution (0 none, 2 2D, 3 3D, 4 GNSS+DR, 5 time only).",
       [](const DeviceMetrics& d) { return IfPresent(d.fixType); }},
      {"qtx_gpsdo_satellites_used", "gauge",
       "Satellites the receiver used in the last navigation solution (NAV-PVT numSV).",
       [](const DeviceMetrics& d) { return IfPresent(d.satellitesUsed); }},
      {"qtx_gpsdo_satellites_with_signal", "gauge",
       "Used satellites above the horizon with a signal in the latest NAV-SAT.",
       [](const DeviceMetrics& d) { return IfPresent(d.satellitesWithSignal); }},
      {"qtx_gpsdo_cno_avg_dbhz", "gauge", "Mean carrier-to-noise density of the used satellites, dB-Hz.",
       [](const DeviceMetrics& d) { return IfPresent(d.cnoAvgDbhz); }},
      {"qtx_gpsdo_clock_drift_seconds_per_second", "gauge",
       "Receiver clock drift, seconds per second (1e-9 is 1 ns/s).",
       [](const DeviceMetrics& d) { return IfPresent(d.clockDriftNsPerS, kNanosecondsPerSecond); }},
      {"qtx_gpsdo_clock_bias_seconds", "gauge", "Receiver clock bias (NAV-CLOCK clkB), seconds.",
       [](const DeviceMetrics& d) { return IfPresent(d.clockBiasNs, kNanosecondsPerSecond); }},
      {"qtx_gpsdo_time_accuracy_seconds", "gauge",
       "The receiver's time accuracy estimate of the last navigation solution (NAV-PVT tAcc), seconds.",
       [](const DeviceMetrics& d) { return IfPresent(d.timeAccuracyNs, kNanosecondsPerSecond); }},
      {"qtx_gpsdo_antenna_current_raw", "gauge",
       "Antenna current as the device reports it (firmware 1.8 on), raw units.",
       [](const DeviceMetrics& d) { return IfPresent(d.antennaCurrentRaw); }},
      {"qtx_gpsdo_signal_lost_seconds", "gauge",
       "How long the current GNSS signal loss has lasted, seconds; 0 while the signal is there.",
       [](const DeviceMetrics& d) { return IfPresent(d.signalLostSeconds); }},
      {"qtx_gpsdo_events_total", "counter",
       "Events since the service started, per kind (device-lost, antenna-shorted, signal-lost, ...).",
       [](const DeviceMetrics& d) {
         std::vector<Sample> samples;
         for (const auto& [kind, count] : d.eventsTotal)
           samples.push_back({"kind", kind, static_cast<double>(count), {}, {}});
         return samples;
       }},
      {"qtx_gpsdo_output_frequency_hz", "gauge", "Programmed frequency of each RF output, hertz.",
       [](const DeviceMetrics& d) {
         std::vector<Sample> samples;
         if (d.out1Hz) samples.push_back({"output", "out1", *d.out1Hz, {}, {}});
         if (d.out2Hz) samples.push_back({"output", "out2", *d.out2Hz, {}, {}});
         return samples;
       }},
      {"qtx_gpsdo_last_nav_timestamp_seconds", "gauge",
       "Unix time at which the service received the last navigation solution.",
       [](const DeviceMetrics& d) { return IfPresent(d.lastNavUnixSeconds); }},
      {"qtx_gpsdo_ubx_frames_total", "counter", "UBX frames received with a good checksum.",
       [](const DeviceMetrics& d) { return One(static_cast<double>(d.ubxFrames)); }},
      {"qtx_gpsdo_ubx_checksum_errors_total", "counter", "UBX frames dropped for a bad checksum.",
       [](const DeviceMetrics& d) { return One(static_cast<double>(d.ubxChecksumErrors)); }},
      {"qtx_gpsdo_bridge_dropped_bytes_total", "counter",
       "Receiver bytes dropped because the pseudo-terminal's reader fell behind: those the "
       "terminal could not take, and those left unread for 3 s.",
       [](const DeviceMetrics& d) { return One(static_cast<double>(d.bridgeDroppedBytes)); }},
      {"qtx_gpsdo_time_offset_seconds", "gauge",
       "Offset of the last time sample: the receiver's UTC, corrected by --time-offset, minus the host clock at its arrival, seconds.",
       [](const DeviceMetrics& d) { return IfPresent(d.timeOffsetSeconds); }},
      {"qtx_gpsdo_nav_delivery_delay_seconds", "histogram",
       "How long after its epoch each navigation solution with a valid time reached the service, by the host clock, seconds.",
       [](const DeviceMetrics& d) { return HistogramSamples(d.deliveryDelay); }},
  }};
  return families;
}

// The first label opens the brace and later ones are set off by a comma; the caller starts with
// first = true and closes the brace itself.
void AppendLabel(std::string& out, std::string_view name, std::string_view value, bool& first) {
  out += first ? "{" : ",";
  first = false;
  out += name;
  out += "=\"";
  out += EscapeLabelValue(value);
  out += '"';
}

}  // namespace

std::string EscapeLabelValue(std::string_view value) {
  std::string escaped;
  escaped.reserve(value.size());
  // Going byte by byte is fine for UTF-8, since no byte of a multi-byte character equals one of
  // these three ASCII characters.
  for (char c : value) {
    switch (c) {
      case '\\': escaped += "\\\\"; break;
      case '"': escaped += "\\\""; break;
      case '\n': escaped += "\\n"; break;
      default: escaped += c; break;
    }
  }
  return escaped;
}

std::string SampleValueText(double value) {
  if (std::isnan(value)) return "NaN";
  // std::to_chars would write inf here, while the exposition format spells it with a sign and a
  // capital.
  if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
  std::array<char, 400> text{};
  // Plain decimals for the everyday range (frequencies, times), exponents only for the tiny.
  const double magnitude = std::abs(value);
  // Fixed notation keeps 10000000 from turning into 1e+07. Outside this range std::to_chars picks
  // the shorter notation, so 2.5e-7 gives 2.5e-07. Neither call depends on the locale.
  const bool plain = magnitude == 0 || (magnitude >= 1e-4 && magnitude < 1e15);
  const auto [end, ec] =
      plain ? std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed)
            : std::to_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc()) return "NaN";
  return std::string(text.data(), end);
}

std::string RenderMetrics(std::span<const DeviceMetrics> devices) {
  std::string page;
  for (const MetricFamily& family : Families()) {
    // These two lines appear even when no device has a sample for the family.
    page += "# HELP ";
    page += family.name;
    page += ' ';
    // Copied without escaping, so a help text in the table must hold no line feed or backslash.
    page += family.help;
    page += "\n# TYPE ";
    page += family.name;
    page += ' ';
    page += family.type;
    page += '\n';
    // Matched by name: renaming the family in the table without changing this would drop the model
    // and firmware labels.
    const bool isInfo = family.name == "qtx_gpsdo_info";
    for (const DeviceMetrics& device : devices) {
      for (const Sample& sample : family.samples(device)) {
        page += family.name;
        page += sample.suffix;
        bool first = true;
        // Written for each sample, so the brace is open by the time it is closed below, and
        // devices with different serials get separate series. A finished line reads
        // qtx_gpsdo_up{serial="A1",reason="unplugged"} 0.
        AppendLabel(page, "serial", device.serial, first);
        if (isInfo) {
          AppendLabel(page, "model", device.model, first);
          AppendLabel(page, "firmware", device.firmware, first);
        }
        if (!sample.labelName.empty()) AppendLabel(page, sample.labelName, sample.labelValue, first);
        if (!sample.le.empty()) AppendLabel(page, "le", sample.le, first);
        page += "} ";
        page += SampleValueText(sample.value);
        page += '\n';
      }
    }
  }
  return page;
}

}  // namespace qtx::serve
