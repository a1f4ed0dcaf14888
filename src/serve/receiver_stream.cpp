// The service's receiver stream: the reads of the served device's input reports, as the serve
// read loop takes them, split into their receiver bytes, which go on unchanged to the
// pseudo-terminal and through the UBX frame parser, whose verified messages go on to the served
// device's NAV handling (ctl/served_device.cpp); the frames and failed checksums are counted.
#include "receiver_stream.h"

#include "device/input_report_fields.h"
#include "gnss/ubx_parser.h"

namespace qtx::serve {
ReceiverStream::ReceiverStream(ByteSink bytes, MessageSink messages)
    : bytes_(std::move(bytes)), messages_(std::move(messages)), parser_(std::make_unique<UbxFrameState>()) {}

ReceiverStream::~ReceiverStream() = default;

std::optional<uint8_t> ReceiverStream::TakeRead(std::span<const uint8_t> read, std::size_t reportLength) {
  // A report too short for a status byte carries nothing this stream can use.
  if (reportLength <= kReportStatusByte || read.size() < reportLength) return std::nullopt;
  const uint8_t status = read[kReportStatusByte];
  ForEachReceiverRun(read, reportLength, [this](std::span<const uint8_t> receiver) {
    bytes_(receiver);
    Parse(receiver);
  });
  return status;
}

void ReceiverStream::Parse(std::span<const uint8_t> bytes) {
  UbxFrameState& state = *parser_;
  constexpr auto kChecksumA = static_cast<int16_t>(UbxParserState::kChecksumA);
  constexpr auto kChecksumB = static_cast<int16_t>(UbxParserState::kChecksumB);
  for (uint8_t b : bytes) {
    const int16_t before = state.ParserState;
    if (ParseUbxByte(state, b)) {
      ++frames_;
      messages_(state.MessageClass, state.MessageId, UbxPayload(state));
      FinishUbxMessage(state);
      continue;
    }
    // A frame at its checksum that neither completed nor went on from byte A to byte B failed
    // it, whichever frame (a new one, or one begun inside it) the parser follows next.
    const bool atChecksum = before == kChecksumA || before == kChecksumB;
    const bool passedA = before == kChecksumA && state.ParserState == kChecksumB;
    if (atChecksum && !passedA) ++checksumErrors_;
  }
}

}  // namespace qtx::serve
