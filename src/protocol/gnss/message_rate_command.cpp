// Builds the CFG-MSG receiver message command.
#include "gnss/message_rate_command.h"

#include <array>

#include "config/feature_report.h"

namespace qtx {

namespace {

constexpr uint8_t kCfgMsgPayloadLength = 8;

}  // namespace

// The four header bytes and the eight payload bytes fill the array exactly, so a change of payload
// length means resizing it too.
std::optional<std::vector<uint8_t>> BuildMessageRateCommand(uint16_t featureReportLength,
                                                            uint8_t messageClass,
                                                            uint8_t messageId, uint8_t rate) {
  // Class, id, little-endian length and payload; the device adds sync bytes and checksum.
  const std::array<uint8_t, 12> ubxMessage{
      kUbxClassCfg, kUbxIdCfgMsg, kCfgMsgPayloadLength, 0, messageClass, messageId, rate,
      0,            0,            0,                    0, 0};
  return BuildCommand(featureReportLength, CommandCode::ReceiverMessage, ubxMessage);
}

std::optional<std::vector<uint8_t>> BuildMessageRatePoll(uint16_t featureReportLength,
                                                         uint8_t messageClass, uint8_t messageId) {
  // The length 2 is what makes this a poll: the payload ends after class and id, without rates.
  // The six zeros behind it are padding outside the message, which keeps the array the same size
  // as in BuildMessageRateCommand.
  const std::array<uint8_t, 12> ubxMessage{kUbxClassCfg, kUbxIdCfgMsg, 2, 0, messageClass,
                                           messageId,    0,            0, 0, 0,
                                           0,            0};
  return BuildCommand(featureReportLength, CommandCode::ReceiverMessage, ubxMessage);
}

// A rate of 0 switches the messages off, so loading and closing can share this method.
std::vector<std::vector<uint8_t>> BuildNavigationRateCommands(uint16_t featureReportLength,
                                                              uint8_t rate) {
  std::vector<std::vector<uint8_t>> commands;
  for (uint8_t id : kNavigationMessageIds) {
    std::optional<std::vector<uint8_t>> report =
        BuildMessageRateCommand(featureReportLength, kUbxClassNav, id, rate);
    // All or nothing: the commands built so far are dropped, so the caller cannot send just some
    // of them. As the id list is not empty, an empty result means failure.
    if (!report) return {};
    commands.push_back(std::move(*report));
  }
  return commands;
}

}  // namespace qtx
