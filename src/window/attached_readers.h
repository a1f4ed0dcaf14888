// Reading the receiver messages of every attached device of the family that the window does not
// show, for their histories and recordings: each gets a handle of its own, its NAV messages
// switched on, and on every reading tick the reports it has queued, without waiting for any.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "device/hid_platform.h"

namespace qtx {

class HistoryDesk;
class ServicePresence;
struct UbxFrameState;

class AttachedReaders {
 public:
  // Reading ticks between two walks of the interfaces for devices that came.
  static constexpr int kTicksPerWalk = 50;

  // hid and desk must outlive the readers; without a platform nothing is read.
  AttachedReaders(HidPlatform* hid, HistoryDesk& desk);
  ~AttachedReaders();  // closes the handles; Release first to switch the messages off
  AttachedReaders(const AttachedReaders&) = delete;
  AttachedReaders& operator=(const AttachedReaders&) = delete;

  // One reading tick of the window, which shows the device at shownPath: walks the interfaces
  // when the shown device changed or a walk is due, then takes every other device's queued
  // reports and hands their messages to the desk as arrived at nowMs (a steady clock).
  void Tick(const std::string& shownPath, int64_t nowMs);
  // Switches off the messages this switched on, except on a device a receiver service serves
  // (its clients keep their stream; services may be null), and closes every handle.
  void Release(ServicePresence* services);

  // True once after a walk: the window's next search must walk too, since the platform's plug
  // bookkeeping now counts from this walk.
  bool TakeWalked();
  // The serial numbers read now, in the order they were opened.
  std::vector<QString> Serials() const;

 private:
  struct Reader;

  void Walk(const std::string& shownPath);
  void Open(const std::string& path);
  // False when the device is gone.
  bool ReadQueued(Reader& reader, int64_t nowMs);
  void SendRates(Reader& reader, uint8_t rate);
  void Close(Reader& reader, bool switchOff);

  HidPlatform* hid_;
  HistoryDesk& desk_;
  std::vector<std::unique_ptr<Reader>> readers_;
  std::set<std::string> foreign_;  // interfaces of other devices, not opened again
  std::vector<uint8_t> buffer_;
  std::string shownPath_;
  bool walkedOnce_ = false;
  bool walked_ = false;
  int ticksSinceWalk_ = 0;
};

}  // namespace qtx
