// The poll loop: the Timer tick that searches for the device or reads its input reports.
#include "app/frmMain.h"

namespace qtx {

void frmMain::Timer_Timer() {}

}  // namespace qtx
