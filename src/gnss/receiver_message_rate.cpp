// Telling the receiver, through the device, how often to send a navigation message.
#include "app/frmMain.h"

namespace qtx {

void frmMain::SetReceiverMessageRate(uint8_t, uint8_t, uint8_t) {}

}  // namespace qtx
