// Lays out the FunctionFS descriptor and strings blobs byte by byte, little-endian as USB wants.
#include "ffs_descriptors.h"

#include <linux/usb/functionfs.h>

namespace qtx::gadget {
namespace {

void Le16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void Le32(std::vector<uint8_t>& out, uint32_t value) {
  Le16(out, value & 0xFFFF);
  Le16(out, value >> 16);
}

void PatchLe32(std::vector<uint8_t>& out, std::size_t at, uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

std::vector<uint8_t> HidClassDescriptor(std::size_t reportDescriptorLength) {
  std::vector<uint8_t> d{9, kHidClassDescriptorType};
  Le16(d, 0x0111);  // HID 1.11
  d.push_back(0);   // no country
  d.push_back(1);   // one class descriptor follows: the report descriptor
  d.push_back(kHidReportDescriptorType);
  Le16(d, static_cast<uint32_t>(reportDescriptorLength));
  return d;
}

std::vector<uint8_t> FunctionFsDescriptors(std::size_t reportDescriptorLength) {
  std::vector<uint8_t> out;
  Le32(out, FUNCTIONFS_DESCRIPTORS_MAGIC_V2);
  Le32(out, 0);  // total length, patched below
  Le32(out, FUNCTIONFS_HAS_FS_DESC);
  Le32(out, 3);  // full-speed descriptor count

  // Interface: HID class, no subclass or protocol (not a boot device), one endpoint.
  const std::vector<uint8_t> interface{9, 0x04, 0, 0, 1, 0x03, 0x00, 0x00, 0};
  out.insert(out.end(), interface.begin(), interface.end());
  const std::vector<uint8_t> hid = HidClassDescriptor(reportDescriptorLength);
  out.insert(out.end(), hid.begin(), hid.end());
  // Endpoint 1 IN, interrupt.
  const std::vector<uint8_t> endpoint{7, 0x05, 0x81, 0x03};
  out.insert(out.end(), endpoint.begin(), endpoint.end());
  Le16(out, kInterruptPacketBytes);
  out.push_back(kInterruptIntervalFrames);

  PatchLe32(out, 4, static_cast<uint32_t>(out.size()));
  return out;
}

std::vector<uint8_t> FunctionFsStrings() {
  std::vector<uint8_t> out;
  Le32(out, FUNCTIONFS_STRINGS_MAGIC);
  Le32(out, 16);
  Le32(out, 0);  // strings
  Le32(out, 0);  // languages
  return out;
}

}  // namespace qtx::gadget
