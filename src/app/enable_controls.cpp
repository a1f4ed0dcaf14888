// Switching the window between its no-device and device-ready looks.
#include "app/frmMain.h"

namespace qtx {

void frmMain::EnableDeviceControls(Flag /*enabled*/) {}

}  // namespace qtx
