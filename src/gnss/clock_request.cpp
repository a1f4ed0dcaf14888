// The user's request to set the computer clock from GNSS time.
#include "app/frmMain.h"

namespace qtx {

void frmMain::UTC_Click() {}
void frmMain::Label13_Click() {}

}  // namespace qtx
