// The gpsd side of the service: a raw pseudo-terminal that carries the receiver's byte stream,
// reached through a symlink that outlives any unplugging of the device.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace qtx::serve {

// Receiver bytes the reader has not taken after this long are dropped, so that a reader that
// stalled and resumes reads current data: the terminal must have been empty at least once in
// this span.
inline constexpr int64_t kStaleBridgeBytesMs = 3000;

class PtyBridge {
 public:
  using Clock = std::function<int64_t()>;  // milliseconds, steady

  // Opens a pseudo-terminal in raw mode and points linkPath at its terminal side; the link's
  // folder must exist (see LinkFolder). A symlink at linkPath (one left by a service that
  // died) is replaced in one step; anything else there is left alone and the open fails.
  // nullptr on failure, with the reason in error.
  static std::unique_ptr<PtyBridge> Open(const std::string& linkPath, std::string& error,
                                         Clock nowMs = SteadyMs);
  static int64_t SteadyMs();

  // Closes the pseudo-terminal and removes the link if it still points at it.
  ~PtyBridge();
  PtyBridge(const PtyBridge&) = delete;
  PtyBridge& operator=(const PtyBridge&) = delete;

  // Writes the bytes without waiting; what the terminal cannot take now is dropped and counted,
  // as are stale bytes (see kStaleBridgeBytesMs) still waiting for the reader.
  void Write(std::span<const uint8_t> bytes);
  // Reads and throws away whatever the reader wrote to the terminal; nothing goes to the device.
  // Drops stale bytes too. Returns the bytes the reader wrote.
  std::size_t DiscardInput();

  // The controller side, readable when the reader wrote something (for an event notifier).
  int ControllerFd() const { return controller_; }
  const std::string& LinkPath() const { return linkPath_; }
  const std::string& TerminalPath() const { return terminalPath_; }
  // Every byte dropped: those the terminal could not take and the stale ones.
  uint64_t DroppedBytes() const { return dropped_ + stale_; }
  uint64_t StaleBytes() const { return stale_; }
  uint64_t WrittenBytes() const { return written_; }

 private:
  PtyBridge(int controller, int terminal, std::string terminalPath, std::string linkPath, Clock nowMs);
  void DropStale();

  int controller_ = -1;
  // Held open so that the controller never sees a hang-up while no reader has the terminal open.
  int terminal_ = -1;
  std::string terminalPath_;
  std::string linkPath_;
  Clock nowMs_;
  int64_t lastEmptyMs_ = 0;  // when the reader had last taken everything
  uint64_t dropped_ = 0;
  uint64_t stale_ = 0;
  uint64_t written_ = 0;
};

}  // namespace qtx::serve
