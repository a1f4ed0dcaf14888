// The factory reset: the defaults put into the controls, whose handling sends them.
#include "app/frmMain.h"

namespace qtx {

void frmMain::Factory_Click() {}

}  // namespace qtx
