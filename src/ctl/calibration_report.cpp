// The percentiles are read off the delays sorted once; the lines are built once and shared by the
// text and the JSON output.
#include "calibration_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "json_output.h"

namespace qtx::ctl {
namespace {

// Turns measured delays into percentiles and into configuration lines for chrony, ntpd and the
// serve command. ComputeDelayStatistics sorts the delays and reads three percentiles from them;
// the line builders format the median through OffsetText, so the lines agree to the microsecond.
// CalibrationText and CalibrationJson assemble the same lines for their two forms of output. The
// address built here is ntpd's form for its shared-memory driver, type 28, so unit 2 gives
// 127.127.28.2.
std::string NtpdAddress(const Calibration& c) { return "127.127.28." + std::to_string(c.ntpShmUnit); }

// Needs sorted, non-empty input, since size() - 1 would wrap around at zero. For 10, 20, 30, 40
// and 50 ms and a fraction of 0.9, the position is 3.6, so the result lies 0.6 of the way from 40
// to 50: 46 ms.
double Percentile(const std::vector<double>& sorted, double fraction) {
  const double position = fraction * static_cast<double>(sorted.size() - 1);
  const std::size_t below = static_cast<std::size_t>(std::floor(position));
  // Keeps the upper index inside the vector when the position is the last element, as with a
  // single value.
  const std::size_t above = std::min(below + 1, sorted.size() - 1);
  const double weight = position - static_cast<double>(below);
  return sorted[below] + (sorted[above] - sorted[below]) * weight;
}

}  // namespace

// Takes its own copy, so sorting leaves the caller's delays in order of arrival.
std::optional<DelayStatistics> ComputeDelayStatistics(std::vector<double> seconds) {
  if (seconds.empty()) return std::nullopt;
  std::sort(seconds.begin(), seconds.end());
  // The values follow the member order of DelayStatistics: median, p10, p90.
  return DelayStatistics{Percentile(seconds, 0.5), Percentile(seconds, 0.1), Percentile(seconds, 0.9)};
}

std::string OffsetText(double seconds) {
  char text[32];
  const double rounded = std::round(seconds * 1e6) / 1e6;
  // A delay of -0.0000003 s rounds to negative zero, which compares equal to 0 and is replaced by
  // plain 0.0.
  std::snprintf(text, sizeof text, "%.6f", rounded == 0 ? 0.0 : rounded);  // never "-0.000000"
  return text;
}

std::string ChronySockLine(const Calibration& c) {
  return "refclock SOCK " + c.chronySocket + " refid GPS offset " + OffsetText(c.delay.median);
}

std::string ChronyShmLine(const Calibration& c) {
  return "refclock SHM " + std::to_string(c.ntpShmUnit) + " refid GPS offset " + OffsetText(c.delay.median);
}

std::string NtpdServerLine(const Calibration& c) { return "server " + NtpdAddress(c) + " minpoll 4 maxpoll 4"; }

// The address must match the one in NtpdServerLine, as ntpd applies the fudge to the clock it
// names.
std::string NtpdFudgeLine(const Calibration& c) {
  return "fudge " + NtpdAddress(c) + " time1 " + OffsetText(c.delay.median) + " refid GPS";
}

// Here serve itself applies the correction; a daemon line with the same offset would correct the
// delay a second time.
std::string ServeLine(const Calibration& c) {
  return "qtx-gpsdoctl serve --serial " + c.serial + " --chrony-sock " + c.chronySocket +
         " --time-offset " + OffsetText(c.delay.median);
}

std::string CalibrationText(const Calibration& c) {
  char summary[256];
  std::snprintf(summary, sizeof summary,
                "NAV-PVT arrives %s s after its epoch (median of %d epochs in %.0f s; 10 %% %s s, "
                "90 %% %s s, spread %s s)\n",
                OffsetText(c.delay.median).c_str(), c.epochs, c.durationSeconds,
                OffsetText(c.delay.p10).c_str(), OffsetText(c.delay.p90).c_str(),
                OffsetText(c.delay.Spread()).c_str());
  // The serial number and socket path have no fixed length, so they are joined as strings outside
  // the summary buffer.
  return std::string(summary) + "chrony.conf, SOCK (with serve --chrony-sock):\n  " + ChronySockLine(c) +
         "\nchrony.conf, shared memory (with serve --ntp-shm):\n  " + ChronyShmLine(c) +
         "\nntp.conf (with serve --ntp-shm):\n  " + NtpdServerLine(c) + "\n  " + NtpdFudgeLine(c) +
         "\nor let serve correct the samples and leave the daemon's offset out:\n  " + ServeLine(c) + "\n";
}

QJsonObject CalibrationJson(const Calibration& c) {
  QJsonObject object;
  object[QStringLiteral("serial")] = JsonText(c.serial);
  object[QStringLiteral("epochs")] = c.epochs;
  object[QStringLiteral("duration_s")] = c.durationSeconds;
  object[QStringLiteral("delay_median_s")] = c.delay.median;
  object[QStringLiteral("delay_p10_s")] = c.delay.p10;
  object[QStringLiteral("delay_p90_s")] = c.delay.p90;
  object[QStringLiteral("delay_spread_s")] = c.delay.Spread();
  // Parsed back from the text so that the number equals the offset in the lines: a median of
  // 0.0401123 gives 0.040112 here, while delay_median_s keeps the full value.
  object[QStringLiteral("offset_s")] = std::stod(OffsetText(c.delay.median));
  object[QStringLiteral("chrony_sock_line")] = JsonText(ChronySockLine(c));
  object[QStringLiteral("chrony_shm_line")] = JsonText(ChronyShmLine(c));
  object[QStringLiteral("ntpd_server_line")] = JsonText(NtpdServerLine(c));
  object[QStringLiteral("ntpd_fudge_line")] = JsonText(NtpdFudgeLine(c));
  object[QStringLiteral("serve_line")] = JsonText(ServeLine(c));
  return object;
}

}  // namespace qtx::ctl
