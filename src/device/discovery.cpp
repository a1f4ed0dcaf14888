// Finding, listing and opening the family's devices.
#include "app/frmMain.h"

namespace qtx {

int16_t frmMain::Scan_USB_devices() { return 0; }
int16_t frmMain::FindTheHid() { return 0; }
void frmMain::ReadHidCapabilities() {}
void frmMain::SerNo_Click() {}

}  // namespace qtx
