// Fuzzes the service's receiver stream: reads of input reports of any length, checking that the
// bytes handed to the pseudo-terminal are exactly the receiver bytes of the whole data reports,
// in order, and that the counted frames stay within what those bytes can hold.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <span>
#include <vector>

#include "fuzz_check.h"
#include "receiver_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const auto reportLength = in.ConsumeIntegralInRange<std::size_t>(0, 100);
  std::vector<uint8_t> forwarded;
  std::size_t messageBytes = 0;
  qtx::serve::ReceiverStream stream(
      [&forwarded](std::span<const uint8_t> bytes) {
        forwarded.insert(forwarded.end(), bytes.begin(), bytes.end());
      },
      [&messageBytes](uint8_t, uint8_t, std::span<const uint8_t> payload) {
        FUZZ_CHECK(payload.size() <= 32767);
        messageBytes += payload.size() + 8;
      });

  std::vector<uint8_t> expected;
  while (in.remaining_bytes() > 0) {
    const std::vector<uint8_t> read =
        in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 700));
    const std::optional<uint8_t> status = stream.TakeRead(read, reportLength);
    const bool wholeReport = reportLength > 1 && read.size() >= reportLength;
    FUZZ_CHECK(status.has_value() == wholeReport);
    if (status) FUZZ_CHECK(*status == read[1]);
    for (std::size_t at = 0; reportLength > 3 && at + reportLength <= read.size(); at += reportLength) {
      if (read[at + 2] != 0) expected.insert(expected.end(), read.begin() + at + 3, read.begin() + at + reportLength);
    }
  }
  FUZZ_CHECK(forwarded == expected);
  // Every good frame is its payload and 8 framing bytes of the stream, and frames do not overlap.
  FUZZ_CHECK(8 * stream.Frames() <= forwarded.size());
  FUZZ_CHECK(messageBytes <= forwarded.size());
  return 0;
}
