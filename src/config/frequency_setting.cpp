// Setting the output frequencies from the typed text.
#include "app/frmMain.h"

namespace qtx {

void frmMain::FindFreq_Click() {}
void frmMain::FindFreq2_Click() {}
void frmMain::Out1Freq_KeyPress(int /*KeyAscii*/) {}

}  // namespace qtx
