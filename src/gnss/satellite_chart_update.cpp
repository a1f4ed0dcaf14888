// Redrawing the satellite chart from a NAV-SAT message.
#include "app/frmMain.h"

namespace qtx {

void frmMain::UpdateSatelliteChart() {}

}  // namespace qtx
