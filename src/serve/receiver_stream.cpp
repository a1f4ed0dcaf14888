// Splitting the reads into reports, forwarding the receiver bytes and counting the frames.
#include "serve/receiver_stream.h"

#include "device/input_report_fields.h"
#include "gnss/ubx_frame_state.h"
#include "gnss/ubx_parser.h"

namespace qtx::serve {
namespace {

bool AtChecksum(int16_t state) {
  return state == static_cast<int16_t>(UbxParserState::kChecksumA) ||
         state == static_cast<int16_t>(UbxParserState::kChecksumB);
}

}  // namespace

ReceiverStream::ReceiverStream(ByteSink bytes, MessageSink messages)
    : bytes_(std::move(bytes)), messages_(std::move(messages)), parser_(std::make_unique<UbxFrameState>()) {}

ReceiverStream::~ReceiverStream() = default;

std::optional<uint8_t> ReceiverStream::TakeRead(std::span<const uint8_t> read, std::size_t reportLength) {
  // A report too short for a status byte carries nothing this stream can use.
  if (reportLength <= kReportStatusByte || read.size() < reportLength) return std::nullopt;
  const uint8_t status = read[kReportStatusByte];
  for (std::size_t at = 0; at + reportLength <= read.size(); at += reportLength) {
    const std::span<const uint8_t> report = read.subspan(at, reportLength);
    if (reportLength <= kReportFirstReceiverByte || report[kReportDataPresentByte] == 0) continue;
    const std::span<const uint8_t> receiver = report.subspan(kReportFirstReceiverByte);
    bytes_(receiver);
    Parse(receiver);
  }
  return status;
}

void ReceiverStream::Parse(std::span<const uint8_t> bytes) {
  UbxFrameState& state = *parser_;
  for (uint8_t b : bytes) {
    const bool atChecksum = AtChecksum(state.ParserState);
    if (ParseUbxByte(state, b)) {
      ++frames_;
      messages_(state.MessageClass, state.MessageId,
                std::span<const uint8_t>(state.PayloadBuffer).first(
                    static_cast<std::size_t>(state.PayloadLength)));
      FinishUbxMessage(state);
    } else if (atChecksum && state.ParserState == static_cast<int16_t>(UbxParserState::kSync1)) {
      ++checksumErrors_;
    }
  }
}

}  // namespace qtx::serve
