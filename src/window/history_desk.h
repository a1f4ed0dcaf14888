// The histories of the devices the window has seen, by serial number, and their windows: the
// epochs of every attached device's NAV messages go into its history and recording, and a click
// on the satellite chart opens (or raises) the shown device's window.
#pragma once

#include <QPointer>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <span>

#include "gnss/nav_messages.h"

class QWidget;

namespace qtx {

class DeviceHistory;
class FilePicker;
class HistoryWindow;
class MessageBoxes;

class HistoryDesk {
 public:
  HistoryDesk(FilePicker* files, MessageBoxes* messages);
  ~HistoryDesk();
  HistoryDesk(const HistoryDesk&) = delete;
  HistoryDesk& operator=(const HistoryDesk&) = delete;

  // One receiver message of the device serial, with the status byte of its latest report and
  // its arrival time on a steady clock.
  void OnUbxMessage(const QString& serial, uint8_t status, uint8_t messageClass,
                    uint8_t messageId, std::span<const uint8_t> payload, int64_t nowMs = 0);
  // A NAV-PVT of the device serial that its caller decoded, as OnUbxMessage takes it.
  void OnNavPvt(const QString& serial, uint8_t status, const NavPvt& pvt, int64_t nowMs = 0);
  // The epoch waiting for its other messages, once an epoch interval has passed since its
  // NAV-PVT arrived.
  void HandOutDue(int64_t nowMs);
  // The device's window, made on the first call, shown, raised and activated.
  HistoryWindow& Open(const QString& serial, QWidget* parent);

  DeviceHistory* Find(const QString& serial) const;
  HistoryWindow* WindowOf(const QString& serial) const;
  std::size_t WindowCount() const;

 private:
  DeviceHistory& HistoryOf(const QString& serial);
  void Add(const QString& serial, const NavEpoch& epoch);
  // The device's assembler, with the status byte of its latest report.
  NavEpochAssembler& AssemblerOf(const QString& serial, uint8_t status);

  FilePicker* files_;
  MessageBoxes* messages_;
  // One per device: the messages of several devices arrive interleaved.
  std::map<QString, NavEpochAssembler> assemblers_;
  std::map<QString, std::unique_ptr<DeviceHistory>> histories_;
  std::map<QString, QPointer<HistoryWindow>> windows_;
};

}  // namespace qtx
