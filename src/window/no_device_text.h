// What the device caption row says while no device is open: that none of the family was found,
// or that one was found but cannot be opened, and why.
#pragma once

#include <QString>
#include <vector>

#include "device/hid_platform.h"

namespace qtx {

// From the interfaces that could not be opened (their IDs as the enumeration read them): the
// first of the family names its model, its node and the reason; otherwise the searching text.
QString NoDeviceText(const std::vector<OpenFailure>& failures);

}  // namespace qtx
