// Choosing the one device a command works on: by --serial, or the only one attached.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "family_listing.h"

namespace qtx::ctl {

struct ChoiceError {
  int exitCode = 0;
  std::string message;  // for stderr, without the line end
};

// The chosen device, or why none: no device (1), a serial not attached in any letter case (1),
// several attached and no serial given (2, the message lists them), a device this user may not
// open (1, with the reason).
std::variant<ListedDevice, ChoiceError> ChooseDevice(const std::vector<ListedDevice>& devices,
                                                     const std::optional<std::string>& serial);

// Serial numbers equal but for the case of ASCII letters.
bool SameSerialIgnoringCase(const std::string& a, const std::string& b);

// A text for one line of the terminal: control characters become '?'.
std::string PrintableText(const std::string& text);

}  // namespace qtx::ctl
