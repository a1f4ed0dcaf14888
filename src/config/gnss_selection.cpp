// The GNSS constellation boxes with their exclusion rules, and the dynamic model.
#include "app/frmMain.h"

namespace qtx {

void frmMain::GNSS_GPS_Click() {}
void frmMain::GNSS_SBAS_Click() {}
void frmMain::GNSS_Galileo_Click() {}
void frmMain::GNSS_BeiDou_Click() {}
void frmMain::GNSS_GLONASS_Click() {}
void frmMain::SendGnssSelection() {}
void frmMain::dynmodel_Click() {}

}  // namespace qtx
