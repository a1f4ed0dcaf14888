// The output and timing switches: outputs enabled, FLL, 1PPS, NMEA and low power.
#include "app/frmMain.h"

namespace qtx {

void frmMain::OUT1EN_Click() {}
void frmMain::FLL_Click() {}
void frmMain::PPS_Click() {}
void frmMain::NMEA_Click() {}
void frmMain::Out1power_Click() {}
void frmMain::Out2power_Click() {}

}  // namespace qtx
