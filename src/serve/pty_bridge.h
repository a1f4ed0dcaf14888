// The gpsd side of the service: a raw pseudo-terminal that carries the receiver's byte stream,
// reached through a symlink that outlives any unplugging of the device.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace qtx::serve {

class PtyBridge {
 public:
  // Opens a pseudo-terminal in raw mode and points linkPath at its terminal side, creating the
  // link's folder when missing. A stale symlink at linkPath is replaced; anything else there is
  // left alone and the open fails. nullptr on failure, with the reason in error.
  static std::unique_ptr<PtyBridge> Open(const std::string& linkPath, std::string& error);

  // Closes the pseudo-terminal and removes the link if it still points at it.
  ~PtyBridge();
  PtyBridge(const PtyBridge&) = delete;
  PtyBridge& operator=(const PtyBridge&) = delete;

  // Writes the bytes without waiting; what the terminal cannot take now is dropped and counted.
  void Write(std::span<const uint8_t> bytes);
  // Reads and throws away whatever the reader wrote to the terminal; nothing goes to the device.
  // Returns the bytes discarded.
  std::size_t DiscardInput();

  // The controller side, readable when the reader wrote something (for an event notifier).
  int ControllerFd() const { return controller_; }
  const std::string& LinkPath() const { return linkPath_; }
  const std::string& TerminalPath() const { return terminalPath_; }
  uint64_t DroppedBytes() const { return dropped_; }
  uint64_t WrittenBytes() const { return written_; }

 private:
  PtyBridge(int controller, int terminal, std::string terminalPath, std::string linkPath);

  int controller_ = -1;
  // Held open so that the controller never sees a hang-up while no reader has the terminal open.
  int terminal_ = -1;
  std::string terminalPath_;
  std::string linkPath_;
  uint64_t dropped_ = 0;
  uint64_t written_ = 0;
};

}  // namespace qtx::serve
