// The FunctionFS blobs of the HID function: its full-speed descriptors and its (empty) strings.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qtx::gadget {

inline constexpr uint8_t kHidClassDescriptorType = 0x21;
inline constexpr uint8_t kHidReportDescriptorType = 0x22;
inline constexpr uint16_t kInterruptPacketBytes = 64;
inline constexpr uint8_t kInterruptIntervalFrames = 1;  // polled every millisecond at full speed

// The 9-byte HID class descriptor that announces a report descriptor of the given length.
std::vector<uint8_t> HidClassDescriptor(std::size_t reportDescriptorLength);

// Descriptors blob (v2 layout, full speed only) for one HID interface without a boot protocol
// and one interrupt IN endpoint: interface, HID class descriptor, endpoint.
std::vector<uint8_t> FunctionFsDescriptors(std::size_t reportDescriptorLength);

// Strings blob: the function names no strings of its own; the device strings live in configfs.
std::vector<uint8_t> FunctionFsStrings();

}  // namespace qtx::gadget
