// Handling each complete receiver message: the navigation status display.
#include "app/frmMain.h"

namespace qtx {

void frmMain::HandleUbxMessage() {}

}  // namespace qtx
