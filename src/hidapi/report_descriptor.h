// Reads a HID report descriptor for what the capabilities record needs: report lengths and the
// top-level usage.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace qtx {

// Byte lengths per report type as the HID class driver counts them: the largest report of the
// type plus the report-ID byte, which counts even without report IDs; 0 when the type is absent.
struct ReportLengths {
  uint16_t input = 0;
  uint16_t output = 0;
  uint16_t feature = 0;

  friend bool operator==(const ReportLengths&, const ReportLengths&) = default;
};

struct ReportDescriptorSummary {
  ReportLengths lengths;
  uint16_t usagePage = 0;        // of the first top-level collection
  uint16_t usage = 0;            // of the first top-level collection
  bool usesReportIds = false;    // any Report ID item: reports then carry their ID in byte 0
  uint16_t collectionCount = 0;  // every collection, nested ones included (saturates)
};

// Parses descriptor. Empty when the HID driver would refuse it: an item cut off by the end, a Pop
// without Push, Push nested too deep, an End Collection without a collection, a collection left
// open, Report ID 0 or above 255, or a report longer than a 16-bit length can hold.
std::optional<ReportDescriptorSummary> ParseReportDescriptor(std::span<const uint8_t> descriptor);

// The lengths alone.
std::optional<ReportLengths> ParseReportLengths(std::span<const uint8_t> descriptor);

}  // namespace qtx
