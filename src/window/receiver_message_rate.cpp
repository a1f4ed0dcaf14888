// Telling the receiver, through the device, how often to send a navigation message.
#include "frmMain.h"
#include "gnss/message_rate_command.h"
#include "gnss/nav_messages.h"

namespace qtx {

void frmMain::SetReceiverMessageRate(uint8_t messageClass, uint8_t messageId, uint8_t rate) {
  if (state.DeviceOpen != kSet || state.SettingsLoaded != kSet) return;
  const std::optional<std::vector<uint8_t>> report = BuildMessageRateCommand(
      state.Capabilities.FeatureReportLength, messageClass, messageId, rate);
  // A device whose feature report cannot hold bytes 0 to 13 is not sent a truncated message.
  if (!report) return;
  SendFeatureReport(*report);
}

// The three messages the window shows, satellites first, as loading and closing switch them.
void frmMain::SetNavigationMessageRates(uint8_t rate) {
  for (uint8_t id : kNavigationMessageIds) SetReceiverMessageRate(kUbxClassNav, id, rate);
}

}  // namespace qtx
