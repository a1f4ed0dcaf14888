// The receiver's byte stream inside the device's input reports: the bytes of every report that
// carries some go on unchanged (to the pseudo-terminal) and through the UBX frame parser, whose
// verified messages go on to the navigation decoding.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

namespace qtx {
struct UbxFrameState;
}

namespace qtx::serve {

class ReceiverStream {
 public:
  using ByteSink = std::function<void(std::span<const uint8_t> bytes)>;
  using MessageSink =
      std::function<void(uint8_t messageClass, uint8_t messageId, std::span<const uint8_t> payload)>;

  ReceiverStream(ByteSink bytes, MessageSink messages);
  ~ReceiverStream();
  ReceiverStream(const ReceiverStream&) = delete;
  ReceiverStream& operator=(const ReceiverStream&) = delete;

  // One read of whole input reports of reportLength bytes (report-ID byte first), as the poll
  // loop takes them: byte 1 is the status, a non-zero byte 2 marks bytes 3 onward as receiver
  // bytes; a trailing partial report is ignored. Returns the status byte of the first report,
  // nullopt when the read holds none.
  std::optional<uint8_t> TakeRead(std::span<const uint8_t> read, std::size_t reportLength);

  uint64_t Frames() const { return frames_; }
  uint64_t ChecksumErrors() const { return checksumErrors_; }

 private:
  void Parse(std::span<const uint8_t> bytes);

  ByteSink bytes_;
  MessageSink messages_;
  std::unique_ptr<UbxFrameState> parser_;  // the window's parser, with a frame state of its own
  uint64_t frames_ = 0;
  uint64_t checksumErrors_ = 0;
};

}  // namespace qtx::serve
