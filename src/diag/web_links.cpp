// The map link of the position and the logo's link to the maker's site.
#include "app/frmMain.h"

namespace qtx {

void frmMain::GPSposition_Click() {}
void frmMain::Label12_Click() {}
void frmMain::Image1_Click() {}

}  // namespace qtx
