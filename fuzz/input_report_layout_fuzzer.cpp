// Fuzzes the splitting of raw input reports into a read buffer for any report length, report-ID
// use, buffer size and report count, checking every byte against how the poll tick reads them.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz_check.h"
#include "input_report_layout.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Byte k of one laid-out report of the given length, from the raw chunk it was made of.
uint8_t ExpectedByte(const Bytes& chunk, bool usesReportIds, std::size_t k) {
  if (!usesReportIds) {
    if (k == 0) return 0;
    --k;
  }
  return k < chunk.size() ? chunk[k] : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  qtx::InputReportFormat format;
  format.reportLength = in.ConsumeIntegralInRange<std::size_t>(0, 300);
  format.usesReportIds = in.ConsumeBool();
  const auto bufferSize = in.ConsumeIntegralInRange<std::size_t>(0, 13001);

  // One report laid out on its own into an exact-size output.
  {
    Bytes chunk = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 400));
    Bytes out(in.ConsumeIntegralInRange<std::size_t>(0, 400), 0xAA);
    const std::size_t written = qtx::LayOutInputReport(chunk, format, out);
    FUZZ_CHECK(written == std::min(format.reportLength, out.size()));
    for (std::size_t k = 0; k < out.size(); ++k) {
      FUZZ_CHECK(out[k] == (k < written ? ExpectedByte(chunk, format.usesReportIds, k) : 0xAA));
    }
  }

  // A whole read: chunks until the writer wants no more.
  Bytes buffer(bufferSize, 0xAA);
  qtx::InputReportWriter writer(buffer, format);
  std::vector<Bytes> taken;
  while (in.remaining_bytes() > 0 && writer.WantsReport()) {
    taken.push_back(in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 300)));
    writer.Append(taken.back());
  }
  const std::size_t written = writer.BytesWritten();
  FUZZ_CHECK(written <= buffer.size());
  if (taken.empty()) {
    FUZZ_CHECK(written == 0);
  } else {
    // The first report is cut to the buffer; every later one fits whole.
    const std::size_t first = std::min(format.reportLength, buffer.size());
    FUZZ_CHECK(written == first + (taken.size() - 1) * format.reportLength);
  }
  const bool full =
      format.reportLength == 0 || (!taken.empty() && buffer.size() - written < format.reportLength);
  FUZZ_CHECK(writer.WantsReport() == !(full || (taken.empty() && buffer.empty())));

  for (std::size_t k = 0; k < buffer.size(); ++k) {
    if (k >= written) {
      FUZZ_CHECK(buffer[k] == 0xAA);
      continue;
    }
    const std::size_t report = format.reportLength == 0 ? 0 : k / format.reportLength;
    const std::size_t offset = k - report * format.reportLength;
    FUZZ_CHECK(buffer[k] == ExpectedByte(taken[report], format.usesReportIds, offset));
  }

  // The poll tick takes floor(n / L) whole reports: every report taken is whole, except the one
  // report cut to a buffer shorter than a report.
  if (format.reportLength > 0) {
    const std::size_t whole = written / format.reportLength;
    FUZZ_CHECK(whole == (buffer.size() < format.reportLength ? 0 : taken.size()));
  }
  return 0;
}
