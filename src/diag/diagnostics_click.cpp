// The Diagnostics button: the diagnostics page and the identify command.
#include "app/frmMain.h"

namespace qtx {

void frmMain::Diagnostics_Click() {}
std::string frmMain::GetActualWindowsVersion() { return {}; }

}  // namespace qtx
