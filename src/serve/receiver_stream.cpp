// Splitting the reads into reports, forwarding the receiver bytes and counting the frames.
#include "serve/receiver_stream.h"

#include "gnss/ubx_frame_state.h"
#include "gnss/ubx_parser.h"

namespace qtx::serve {
namespace {

constexpr std::size_t kStatusByte = 1;
constexpr std::size_t kDataPresentByte = 2;
constexpr std::size_t kFirstReceiverByte = 3;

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
  if (reportLength <= kStatusByte || read.size() < reportLength) return std::nullopt;
  const uint8_t status = read[kStatusByte];
  for (std::size_t at = 0; at + reportLength <= read.size(); at += reportLength) {
    const std::span<const uint8_t> report = read.subspan(at, reportLength);
    if (reportLength <= kFirstReceiverByte || report[kDataPresentByte] == 0) continue;
    const std::span<const uint8_t> receiver = report.subspan(kFirstReceiverByte);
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
