// What calibrate makes of its measurements: the delivery delay's median and spread, and the time
// daemons' configuration lines that correct it, as text and as one JSON document.
#pragma once

#include <QJsonObject>
#include <optional>
#include <string>
#include <vector>

namespace qtx::ctl {

// The median and the 10th and 90th percentiles of measured delays.
struct DelayStatistics {
  double median = 0;
  double p10 = 0;
  double p90 = 0;
  double Spread() const { return p90 - p10; }
};

// Percentiles by linear interpolation between the sorted values; nullopt without any value.
std::optional<DelayStatistics> ComputeDelayStatistics(std::vector<double> seconds);

struct Calibration {
  std::string serial;
  int epochs = 0;
  double durationSeconds = 0;
  DelayStatistics delay;
  std::string chronySocket;  // the path in the SOCK line
  int ntpShmUnit = 2;        // the unit in the SHM and ntpd lines
};

// Seconds with microseconds, as the daemons' configuration takes them: "0.040112".
std::string OffsetText(double seconds);

std::string ChronySockLine(const Calibration& c);  // refclock SOCK PATH refid GPS offset X
std::string ChronyShmLine(const Calibration& c);   // refclock SHM U refid GPS offset X
std::string NtpdServerLine(const Calibration& c);  // server 127.127.28.U minpoll 4 maxpoll 4
std::string NtpdFudgeLine(const Calibration& c);   // fudge 127.127.28.U time1 X refid GPS
std::string ServeLine(const Calibration& c);       // qtx-gpsdoctl serve ... --time-offset X

std::string CalibrationText(const Calibration& c);
QJsonObject CalibrationJson(const Calibration& c);

}  // namespace qtx::ctl
