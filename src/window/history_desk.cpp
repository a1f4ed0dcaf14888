// Routing epochs to the histories and opening their windows.
#include "history_desk.h"

#include "history_window.h"
#include "history/device_history.h"

namespace qtx {

// Both pointers are only borrowed and go on to each window that Open makes; the desk never deletes
// them.
HistoryDesk::HistoryDesk(FilePicker* files, MessageBoxes* messages)
    : files_(files), messages_(messages) {}

HistoryDesk::~HistoryDesk() {
  // The windows refer to the histories: they go first.
  for (auto& [serial, window] : windows_) delete window.data();
}

// Makes the history on first use. The map holds it by pointer and no entry is ever removed, so the
// reference a window keeps stays good until the desk itself goes.
DeviceHistory& HistoryDesk::HistoryOf(const QString& serial) {
  auto& slot = histories_[serial];
  if (!slot) slot = std::make_unique<DeviceHistory>(serial.toStdString());
  return *slot;
}

void HistoryDesk::OnUbxMessage(const QString& serial, uint8_t status, uint8_t messageClass,
                               uint8_t messageId, std::span<const uint8_t> payload,
                               int64_t nowMs) {
  if (const std::optional<NavEpoch> epoch =
          AssemblerOf(serial, status).OnUbxMessage(messageClass, messageId, payload, nowMs)) {
    Add(serial, *epoch);
  }
}

void HistoryDesk::OnNavPvt(const QString& serial, uint8_t status, const NavPvt& pvt,
                           int64_t nowMs) {
  if (const std::optional<NavEpoch> epoch = AssemblerOf(serial, status).OnNavPvt(pvt, nowMs)) {
    Add(serial, *epoch);
  }
}

NavEpochAssembler& HistoryDesk::AssemblerOf(const QString& serial, uint8_t status) {
  NavEpochAssembler& assembler = assemblers_[serial];
  // Set on every message, before the caller hands the message over, so the assembler works with
  // the newest status.
  assembler.SetStatusByte(status);
  return assembler;
}

void HistoryDesk::HandOutDue(int64_t nowMs) {
  for (auto& [serial, assembler] : assemblers_) {
    if (const std::optional<NavEpoch> epoch = assembler.HandOutDue(nowMs)) Add(serial, *epoch);
  }
}

void HistoryDesk::Add(const QString& serial, const NavEpoch& epoch) {
  DeviceHistory& history = HistoryOf(serial);
  const bool recordingOk = history.Add(epoch);
  const auto window = windows_.find(serial);
  // There may be no window: none was opened yet, or its parent deleted it and the QPointer went
  // null. The epoch is in the history by now either way.
  if (window == windows_.end() || window->second.isNull()) return;
  window->second->EpochAdded();
  if (!recordingOk) window->second->RecordingFailed();
}

HistoryWindow& HistoryDesk::Open(const QString& serial, QWidget* parent) {
  QPointer<HistoryWindow>& window = windows_[serial];
  // A closed window is only hidden, so it comes back here with its chosen span; parent counts only
  // when a new one is made.
  if (window.isNull()) window = new HistoryWindow(HistoryOf(serial), files_, messages_, parent);
  window->show();
  window->raise();
  window->activateWindow();
  return *window;
}

DeviceHistory* HistoryDesk::Find(const QString& serial) const {
  const auto it = histories_.find(serial);
  return it == histories_.end() ? nullptr : it->second.get();
}

HistoryWindow* HistoryDesk::WindowOf(const QString& serial) const {
  const auto it = windows_.find(serial);
  return it == windows_.end() ? nullptr : it->second.data();
}

std::size_t HistoryDesk::WindowCount() const {
  std::size_t n = 0;
  // An entry outlives its window, so deleted ones add nothing; hidden ones still count.
  for (const auto& [serial, window] : windows_) n += window.isNull() ? 0 : 1;
  return n;
}

}  // namespace qtx
