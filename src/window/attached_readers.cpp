// Opening, reading and releasing the devices the window does not show.
#include "attached_readers.h"

#include <algorithm>

#include "history_desk.h"
#include "config/firmware_version.h"
#include "device/family_walk.h"
#include "device/input_report_fields.h"
#include "device/service_presence.h"
#include "gnss/message_rate_command.h"
#include "gnss/ubx_parser.h"

namespace qtx {

namespace {
// Keeps an open handle and a UBX parser for each attached device it reads besides the shown one.
// Tick drops the reader of a device that became the shown one, lets Walk and Open add newcomers
// when due, then passes queued reports through ReadQueued to the desk. Close marks a reader with
// kClosedHandle, and Tick erases the marked ones at its end. The readers share buffer_, so one
// device's reports are parsed before the next is read.
constexpr std::size_t kReadLength = 13000;  // as much as the window takes from its device at once
}  // namespace

struct AttachedReaders::Reader {
  std::string path;
  QString serial;
  Handle handle = kClosedHandle;
  uint16_t inputReportLength = 0;
  uint16_t featureReportLength = 0;
  // Set once a command with a nonzero rate was accepted; without it Close has nothing to switch
  // off.
  bool switchedOn = false;
  // Kept per device and across ticks, so parsing state of one stream does not mix with another's.
  std::unique_ptr<UbxFrameState> parser = std::make_unique<UbxFrameState>();
};

AttachedReaders::AttachedReaders(HidPlatform* hid, HistoryDesk& desk)
    : hid_(hid), desk_(desk), buffer_(kReadLength) {}

AttachedReaders::~AttachedReaders() {
  for (auto& reader : readers_) Close(*reader, false);
}

void AttachedReaders::Tick(const std::string& shownPath, int64_t nowMs) {
  if (hid_ == nullptr) return;
  const bool shownChanged = !walkedOnce_ || shownPath != shownPath_;
  shownPath_ = shownPath;
  if (shownChanged) {
    // The shown device is the window's to read: its reader goes, without touching its messages.
    for (auto& reader : readers_) {
      if (reader->path == shownPath) Close(*reader, false);
    }
  }
  // The platform is not asked until kTicksPerWalk ticks have passed. The count then stays above
  // the limit, so it is asked on every tick until a walk resets it.
  if (shownChanged || (++ticksSinceWalk_ >= kTicksPerWalk && hid_->InterfacesMayHaveChanged())) {
    Walk(shownPath);
  }
  for (auto& reader : readers_) {
    if (reader->handle != kClosedHandle && !ReadQueued(*reader, nowMs)) Close(*reader, false);
  }
  std::erase_if(readers_, [](const auto& reader) { return reader->handle == kClosedHandle; });
}

void AttachedReaders::Walk(const std::string& shownPath) {
  walkedOnce_ = true;
  walked_ = true;
  ticksSinceWalk_ = 0;
  const std::vector<std::string> present = hid_->PresentInterfaces();
  // An interface that went keeps no mark: its path may come back for another device.
  std::erase_if(foreign_, [&present](const std::string& path) {
    return std::find(present.begin(), present.end(), path) == present.end();
  });
  for (const std::string& path : present) {
    if (path == shownPath || foreign_.count(path) != 0) continue;
    const bool read = std::any_of(readers_.begin(), readers_.end(),
                                  [&path](const auto& reader) { return reader->path == path; });
    if (!read) Open(path);
  }
}

void AttachedReaders::Open(const std::string& path) {
  const WalkedInterface opened = OpenInterface(*hid_, path);
  const Handle handle = opened.handle;
  if (handle == kClosedHandle) return;  // tried again at the next walk
  const HidAttributes& attributes = opened.attributes;
  HidCapabilities caps;
  const bool family = opened.InFamily();
  // A later major firmware speaks a protocol this program does not know: it is left alone.
  const bool known = FirmwareSupported(FirmwareVersionFromRelease(attributes.VersionNumber).major);
  if (!family || !known) {
    // The mark spares later walks from opening this interface again, until it disappears from the
    // present ones.
    foreign_.insert(path);
    hid_->Close(handle);
    return;
  }
  // A device whose capabilities or serial number cannot be read is closed but not marked foreign,
  // so a later walk tries it again.
  const std::optional<QString> serial =
      hid_->GetCapabilities(handle, caps) ? ReadSerialNumber(*hid_, handle) : std::nullopt;
  if (!serial) {
    hid_->Close(handle);
    return;
  }
  auto reader = std::make_unique<Reader>();
  reader->path = path;
  reader->serial = *serial;
  reader->handle = handle;
  reader->inputReportLength = caps.InputReportLength;
  reader->featureReportLength = caps.FeatureReportLength;
  const FirmwareVersion firmware = FirmwareVersionFromRelease(attributes.VersionNumber);
  // A refused rate command does not stop the reader from being added; it still takes whatever
  // reports arrive.
  SendRates(*reader, NavigationMessageRate(firmware.major, firmware.minor));
  readers_.push_back(std::move(reader));
}

bool AttachedReaders::ReadQueued(Reader& reader, int64_t nowMs) {
  uint32_t bytesRead = 0;
  if (!hid_->ReadQueued(reader.handle, buffer_, bytesRead)) return false;
  // The platform's count is capped because first(n) below must not reach past the buffer.
  const std::size_t n = std::min<std::size_t>(bytesRead, buffer_.size());
  // Too short to hold a status byte: nothing to parse, but the device is still there and its
  // reader stays.
  if (n <= kReportStatusByte) return true;
  // Taken from the first report and handed on with every message framed from this read.
  const uint8_t status = buffer_[kReportStatusByte];
  UbxFrameState& parser = *reader.parser;
  FrameUbxReports(parser, std::span<const uint8_t>(buffer_).first(n), reader.inputReportLength,
                  [&] {
                    desk_.OnUbxMessage(reader.serial, status, parser.MessageClass,
                                       parser.MessageId, UbxPayload(parser), nowMs);
                  });
  return true;
}

void AttachedReaders::SendRates(Reader& reader, uint8_t rate) {
  for (const auto& command : BuildNavigationRateCommands(reader.featureReportLength, rate)) {
    // Stops at the first refusal; switchedOn keeps what the commands accepted before it made it.
    if (!hid_->SetFeature(reader.handle, command)) return;
    reader.switchedOn = rate != 0;
  }
}

void AttachedReaders::Close(Reader& reader, bool switchOff) {
  // Makes a second Close harmless, as when Tick meets a reader it has already closed.
  if (reader.handle == kClosedHandle) return;
  // The zero rates need the handle, so they go out before it is closed.
  if (switchOff && reader.switchedOn) SendRates(reader, 0);
  hid_->Close(reader.handle);
  reader.handle = kClosedHandle;
}

void AttachedReaders::Release(ServicePresence* services) {
  for (auto& reader : readers_) {
    // With services null no device counts as served, so each one this switched on is switched off.
    const bool served = services != nullptr && services->Serves(reader->serial.toStdString());
    Close(*reader, !served);
  }
  readers_.clear();
}

bool AttachedReaders::TakeWalked() { return std::exchange(walked_, false); }

std::vector<QString> AttachedReaders::Serials() const {
  std::vector<QString> serials;
  for (const auto& reader : readers_) serials.push_back(reader->serial);
  return serials;
}

}  // namespace qtx
