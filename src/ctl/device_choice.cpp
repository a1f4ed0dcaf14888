// Choosing the device a command works on.
#include "device_choice.h"

#include <algorithm>

#include "exit_codes.h"

namespace qtx::ctl {

namespace {

// Narrows the attached devices to the one a command may use, or to a message with an exit code.
// ChooseDevice matches the serial if one was given, otherwise accepts a sole device, and then
// checks that the user may open it. Serials and failure reasons pass through PrintableText before
// they join a message for the terminal.
std::string SerialList(const std::vector<ListedDevice>& devices) {
  std::string list;
  for (const ListedDevice& device : devices) {
    if (!list.empty()) list += ", ";
    list += PrintableText(device.serial);
  }
  return list;
}

}  // namespace

bool SameSerialIgnoringCase(const std::string& a, const std::string& b) {
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  // Sizes first: std::equal reads as many characters from b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
           return lower(x) == lower(y);
         });
}

std::variant<ListedDevice, ChoiceError> ChooseDevice(const std::vector<ListedDevice>& devices,
                                                     const std::optional<std::string>& serial) {
  if (devices.empty()) return ChoiceError{kExitDeviceError, "no device of the family is attached"};
  const ListedDevice* chosen = nullptr;
  if (serial) {
    // The first of equal serials, as the window opens the first one it finds; a serial typed in
    // another letter case names the same device unless one matches exactly.
    for (const bool exact : {true, false}) {
      for (const ListedDevice& device : devices) {
        // With "AB1" and "ab1" attached, "ab1" picks the second in the exact pass, while "Ab1"
        // matches neither exactly and picks the first in the second pass.
        if (exact ? device.serial == *serial : SameSerialIgnoringCase(device.serial, *serial)) {
          chosen = &device;
          break;
        }
      }
      if (chosen != nullptr) break;
    }
    if (chosen == nullptr) {
      return ChoiceError{kExitDeviceError,
                         "no device with serial number " + PrintableText(*serial) +
                             " is attached (attached: " + SerialList(devices) + ")"};
    }
  } else if (devices.size() > 1) {
    return ChoiceError{kExitUsage, "several devices are attached; choose one with --serial: " +
                                       SerialList(devices)};
  } else {
    chosen = &devices.front();
  }
  // Tested after the choice, so a device the user may not open gets its own reason instead of "not
  // attached".
  if (!chosen->accessible) {
    return ChoiceError{kExitDeviceError, PrintableText(chosen->serial) + ": " +
                                             PrintableText(OpenFailureReason(*chosen))};
  }
  return *chosen;
}

std::string PrintableText(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up stay, so UTF-8 text survives; as a signed char they would compare below
    // 0x20.
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return out;
}

}  // namespace qtx::ctl
