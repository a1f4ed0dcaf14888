// The real receiver captures in tests/data/captures and what is known of each independently of
// the program: the NAV-PVT and NAV-SAT frames a plain scan of the bytes finds (with its own
// checksum and field offsets), and gpsd's decoding in the .chk file (TPV and SKY lines).
#pragma once

#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qtx::testing {

struct CapturedPvt {
  uint32_t itow = 0;
  uint8_t numSv = 0;
  uint8_t fixType = 0;
  std::string utcCaption;  // " 2019.04.22 21:19:21" from its date and time fields
};

struct GpsdTpv {
  double lat = 0;
  double lon = 0;
  double altMsl = 0;
  int mode = 0;
};

struct Capture {
  std::string name;                  // "ublox-zed-f9p-hp"
  std::string path;                  // the .log file
  std::vector<uint8_t> stream;       // the bytes after the leading '#' lines
  std::vector<std::size_t> frameEnds;  // one past the last byte of every UBX frame found
  std::vector<CapturedPvt> pvts;       // in stream order
  std::vector<uint32_t> satItows;      // the iTOW of every NAV-SAT
  std::multimap<std::string, GpsdTpv> tpvs;  // gpsd's TPVs by their time text
  // By time text: of gpsd's SKY lines with satellites at that time, the one listing the most,
  // counted as the window's chart counts (used, with a signal, above the horizon, at most 32).
  std::map<std::string, int> skySignalCount;
  std::map<std::string, double> skyCnoAverage;  // their mean signal strength, dB-Hz
};

// Every capture's name, without ".log".
std::vector<std::string> CaptureNames();
// Loads tests/data/captures/NAME.log and NAME.log.chk.
Capture LoadCapture(const std::string& name);

// What one epoch says, from the program's NavEpoch or from a line of watch --json.
struct EpochSeen {
  uint32_t itow = 0;
  std::optional<std::string> utc;
  double lat = 0;
  double lon = 0;
  double altMsl = 0;
  int fixType = 0;
  int satellitesUsed = 0;
  std::optional<int> satellitesWithSignal;
  std::optional<double> cnoAverage;
};
std::optional<EpochSeen> EpochFromJsonLine(const QString& line);

// GoogleTest failures for every way the epochs differ from the capture: one epoch per NAV-PVT
// in its order, with gpsd's time, position and fix wherever gpsd reports that time, numSV as
// satellites used, and the NAV-SAT count exactly where the capture has a NAV-SAT for the epoch.
void ExpectEpochsOfCapture(const Capture& capture, const std::vector<EpochSeen>& epochs);

}  // namespace qtx::testing
