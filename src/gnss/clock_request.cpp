// The user's request to set the computer clock from GNSS time, and acting on it.
#include "app/frmMain.h"

namespace qtx {

void frmMain::UTC_Click() {}
void frmMain::Label13_Click() {}
void frmMain::SetClockFromNavPvt() {}

}  // namespace qtx
