// A recording of a receiver, as a simulated device plays it back: its bytes cut into pieces with
// the time each came at. Two kinds of file are read: a plain byte stream of UBX and NMEA (u-blox
// logs, gpsd's test logs, what `qtx-gpsdoctl record` writes), which may begin with '#' comment
// lines and is paced by the iTOW of its NAV messages (without any, by the UTC time of its NMEA
// sentences); and a log of whole input reports with their arrival times (`qtx-gpsdoctl record
// --reports`), paced by those times.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qtx::sim {

struct RecordedPiece {
  int64_t atMs = 0;  // from the recording's start
  std::vector<uint8_t> bytes;
  bool signal = false;  // the receiver had a fix (gnssFixOK, or the report's signal flag)
  std::optional<uint8_t> status;  // a report log's status byte of the report
};

struct ReceiverRecording {
  std::vector<RecordedPiece> pieces;  // in time order, none empty
  int64_t periodMs = 1000;            // from the last piece to a loop's first
};

// The first line of a report log; each further line is "MS HEX": the milliseconds since the
// recording began and one whole input report in hexadecimal.
inline constexpr char kReportLogFirstLine[] = "# qtx-gpsdoctl input reports";

std::string ReportLogLine(int64_t atMs, std::span<const uint8_t> report);

// The recording a file's content holds; nullopt with the reason (one line, naming the line of a
// report log at fault) when a byte stream holds neither a UBX frame nor an NMEA sentence, a
// report log no receiver bytes, or a report log line is malformed.
std::optional<ReceiverRecording> ParseReceiverRecording(std::span<const uint8_t> content,
                                                        std::string& reason);

}  // namespace qtx::sim
