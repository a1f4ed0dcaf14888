// A USB gadget made in configfs: device descriptor, strings, one configuration holding one FunctionFS function.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qtx::gadget {

struct UsbIdentity {
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  uint16_t release = 0;  // bcdDevice
  std::string manufacturer;
  std::string product;
  std::string serial;
};

// Writes text to a configfs or sysfs attribute in one write; false with errno set on failure.
bool WriteAttribute(const std::filesystem::path& file, const std::string& text);

// Creates configfsRoot/usb_gadget/name with function ffs.name on construction and removes all of
// it on destruction, in reverse order. Throws std::runtime_error when configfs refuses a step.
class ConfigfsGadget {
 public:
  ConfigfsGadget(const std::filesystem::path& configfsRoot, const std::string& name,
                 const UsbIdentity& identity);
  ~ConfigfsGadget();
  ConfigfsGadget(const ConfigfsGadget&) = delete;
  ConfigfsGadget& operator=(const ConfigfsGadget&) = delete;

  // The device name to mount FunctionFS with.
  const std::string& FunctionName() const { return name_; }
  std::filesystem::path UdcFile() const { return root_ / "UDC"; }

 private:
  void Remove();
  void MakeDir(const std::filesystem::path& dir);
  void Write(const std::filesystem::path& file, const std::string& text);

  std::string name_;
  std::filesystem::path root_;
  std::vector<std::filesystem::path> made_;  // directories and the link, in creation order
};

// Binds the gadget to a device controller (the device is plugged in) for as long as it lives.
class UdcBinding {
 public:
  UdcBinding(std::filesystem::path udcFile, const std::string& udc);
  ~UdcBinding();
  UdcBinding(const UdcBinding&) = delete;
  UdcBinding& operator=(const UdcBinding&) = delete;

 private:
  std::filesystem::path udcFile_;
};

// The first device controller the kernel offers, "" when there is none.
std::string FirstUdc(const std::filesystem::path& classDir = "/sys/class/udc");

}  // namespace qtx::gadget
