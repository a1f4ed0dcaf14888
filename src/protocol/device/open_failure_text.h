// Why a device of the family that is there cannot be opened, in the words the window's empty
// device row and the command line both use.
#pragma once

#include <QString>

#include "device/hid_platform.h"

namespace qtx {

// For a permission error (EACCES, EPERM): the model, the node and the udev rule to install;
// for any other errno value: the model, the node and the system's reason (strerror).
QString OpenFailureText(const OpenFailure& failure);

// Whether the failure is this user's missing permission rather than a fault of the moment.
bool IsPermissionFailure(const OpenFailure& failure);

}  // namespace qtx
