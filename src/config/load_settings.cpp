// Loading the opened device's settings into the window.
#include "app/frmMain.h"

namespace qtx {

void frmMain::LoadDeviceSettings() {}

}  // namespace qtx
