// Lays out raw input reports with their report-ID byte, padded or cut to the report length.
#include "input_report_layout.h"

#include <algorithm>

namespace qtx {

std::size_t LayOutInputReport(std::span<const uint8_t> chunk, InputReportFormat format,
                              std::span<uint8_t> out) {
  const std::size_t length = std::min(format.reportLength, out.size());
  if (length == 0) return 0;
  const std::span<uint8_t> report = out.first(length);
  std::span<uint8_t> data = report;
  if (!format.usesReportIds) {
    // The stack strips the ID byte of reports that have none; the window expects it there as 0.
    report[0] = 0;
    data = report.subspan(1);
  }
  const std::size_t copied = std::min(chunk.size(), data.size());
  std::copy_n(chunk.begin(), copied, data.begin());
  std::fill(data.begin() + static_cast<std::ptrdiff_t>(copied), data.end(), uint8_t{0});
  return length;
}

InputReportWriter::InputReportWriter(std::span<uint8_t> buffer, InputReportFormat format)
    : buffer_(buffer), format_(format) {}

bool InputReportWriter::WantsReport() const {
  if (format_.reportLength == 0) return false;
  if (!any_) return !buffer_.empty();
  return buffer_.size() - written_ >= format_.reportLength;
}

void InputReportWriter::Append(std::span<const uint8_t> chunk) {
  if (!WantsReport()) return;
  written_ += LayOutInputReport(chunk, format_, buffer_.subspan(written_));
  any_ = true;
}

}  // namespace qtx
