// Lays out the raw input reports of the HID stack the way the window reads them: whole reports
// of InputReportLength bytes back to back, the report-ID byte in front of each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace qtx {

struct InputReportFormat {
  std::size_t reportLength = 0;  // InputReportLength: the report-ID byte included
  bool usesReportIds = false;    // the raw report then starts with its ID; else the ID byte is added
};

// Writes one raw report (chunk) laid out into the front of out and returns the bytes written:
// reportLength bytes, or out.size() when out is shorter. Without report IDs a 0 ID byte goes in
// front. A chunk shorter than the report is padded with zeros, a longer one cut to the report.
std::size_t LayOutInputReport(std::span<const uint8_t> chunk, InputReportFormat format,
                              std::span<uint8_t> out);

// Fills a read buffer report by report. The first report is always taken, cut to the buffer when
// the buffer is shorter than one report; every further one only when it fits whole.
class InputReportWriter {
 public:
  InputReportWriter(std::span<uint8_t> buffer, InputReportFormat format);

  // Whether another report should be taken: nothing written yet, or a whole report still fits.
  bool WantsReport() const;
  // Lays out chunk at the current end; does nothing when WantsReport() is false.
  void Append(std::span<const uint8_t> chunk);
  std::size_t BytesWritten() const { return written_; }
  std::size_t ReportLength() const { return format_.reportLength; }

 private:
  std::span<uint8_t> buffer_;
  InputReportFormat format_;
  std::size_t written_ = 0;
  bool any_ = false;
};

}  // namespace qtx
