// The report descriptor of the device family: one vendor-defined application collection without
// report IDs, a 64-byte input report and a 64-byte feature report, no output report.
#pragma once

#include <array>
#include <cstdint>

namespace qtx::family {

inline constexpr uint16_t kReportUsagePage = 0xFF00;
inline constexpr uint16_t kReportUsage = 0x01;
inline constexpr uint16_t kReportDataBytes = 64;  // each report's data, report-ID byte not counted

inline constexpr auto kReportDescriptor = std::to_array<uint8_t>({
    0x06, 0x00, 0xFF,  // Usage Page (vendor defined 0xFF00)
    0x09, 0x01,        // Usage (0x01)
    0xA1, 0x01,        // Collection (Application)
    0x15, 0x00,        //   Logical Minimum (0)
    0x26, 0xFF, 0x00,  //   Logical Maximum (255)
    0x75, 0x08,        //   Report Size (8)
    0x95, 0x40,        //   Report Count (64)
    0x09, 0x02,        //   Usage (0x02): status and receiver bytes
    0x81, 0x02,        //   Input (Data, Variable, Absolute)
    0x95, 0x40,        //   Report Count (64)
    0x09, 0x03,        //   Usage (0x03): commands and the configuration report
    0xB1, 0x02,        //   Feature (Data, Variable, Absolute)
    0xC0,              // End Collection
});

}  // namespace qtx::family
