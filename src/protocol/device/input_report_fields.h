// Where things stand in each input report of the family, and the status byte's bits: shared by
// the poll loop that walks the reports, the simulated device that writes them and the benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qtx {

// Byte 0 is the report ID.
inline constexpr std::size_t kReportStatusByte = 1;
// Not 0 when the report carries receiver bytes (the device writes how many).
inline constexpr std::size_t kReportDataPresentByte = 2;
// The receiver's bytes run from here to the report's end.
inline constexpr std::size_t kReportFirstReceiverByte = 3;

inline constexpr uint8_t kStatusSignalOkBit = 0x01;
inline constexpr uint8_t kStatusAntennaOkBit = 0x04;  // set while the antenna is not shorted

}  // namespace qtx
