// Fuzzes the HID report-descriptor parser with the descriptors a device may hand over, checking
// that an accepted descriptor gives the same answer however it is asked and wherever it is cut.
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz_check.h"
#include "report_descriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // An exact-size copy, so a read past the descriptor's end is caught.
  const std::vector<uint8_t> descriptor(data, data + size);
  const auto summary = qtx::ParseReportDescriptor(descriptor);
  const auto lengths = qtx::ParseReportLengths(descriptor);
  FUZZ_CHECK(summary.has_value() == lengths.has_value());
  if (!summary) return 0;
  FUZZ_CHECK(summary->lengths == *lengths);
  FUZZ_CHECK(summary->collectionCount > 0 || summary->usage == 0);

  // One more 8-bit input field at the end: the input report grows by at most its one byte, the
  // others stay, and only a report that no longer fits 16 bits is refused.
  std::vector<uint8_t> moreInput = descriptor;
  moreInput.insert(moreInput.end(), {0x75, 0x08, 0x95, 0x01, 0x81, 0x02});
  const auto grown = qtx::ParseReportLengths(moreInput);
  if (grown) {
    if (lengths->input == 0) {
      FUZZ_CHECK(grown->input == 2);
    } else {
      FUZZ_CHECK(grown->input == lengths->input || grown->input == lengths->input + 1);
    }
    FUZZ_CHECK(grown->output == lengths->output && grown->feature == lengths->feature);
  } else {
    FUZZ_CHECK(lengths->input == 0xFFFF);
  }

  // Every collection is closed, so one more End Collection has nothing to close.
  std::vector<uint8_t> extraEnd = descriptor;
  extraEnd.push_back(0xC0);
  FUZZ_CHECK(!qtx::ParseReportDescriptor(extraEnd));

  // A long item in front carries no meaning and changes nothing.
  std::vector<uint8_t> withLongItem = {0xFE, 0x00, 0x00};
  withLongItem.insert(withLongItem.end(), descriptor.begin(), descriptor.end());
  const auto again = qtx::ParseReportDescriptor(withLongItem);
  FUZZ_CHECK(again && again->lengths == summary->lengths && again->usage == summary->usage &&
             again->usagePage == summary->usagePage &&
             again->usesReportIds == summary->usesReportIds &&
             again->collectionCount == summary->collectionCount);
  return 0;
}
