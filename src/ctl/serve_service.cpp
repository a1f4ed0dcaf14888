// Finding, attaching, reading and releasing the served devices.
#include "ctl/serve_service.h"

#include "ctl/device_choice.h"
#include "ctl/family_listing.h"
#include "ctl/serve_link_path.h"

namespace qtx::ctl {

ServeService::ServeService(CtlContext& context, ServeSettings settings,
                           std::function<double()> unixSeconds, NavPvtArrival onNavPvt)
    : context_(context),
      settings_(std::move(settings)),
      unixSeconds_(std::move(unixSeconds)),
      onNavPvt_(std::move(onNavPvt)) {}

ServeService::~ServeService() { Stop(); }

bool ServeService::Start() {
  if (settings_.serial && Serve(*settings_.serial) == nullptr) return false;
  Scan();
  return true;
}

void ServeService::Say(const std::string& serial, const std::string& text) {
  context_.err << "qtx-gpsdoctl serve: " << PrintableText(serial) << ": " << text << "\n";
  context_.err.flush();
}

ServedDevice* ServeService::Serve(const std::string& serial) {
  if (const auto it = devices_.find(serial); it != devices_.end()) return it->second.get();
  const std::string link = LinkPathFor(serial, settings_.ptyPath, settings_.serial.has_value(),
                                       settings_.defaultLinkFolder);
  std::string error;
  std::unique_ptr<serve::PtyBridge> bridge = serve::PtyBridge::Open(link, error);
  if (!bridge) {
    if (refused_.insert(serial).second) Say(serial, error);
    return nullptr;
  }
  auto time = std::make_unique<serve::TimeSource>(
      settings_.time.correctionSeconds, [this, serial](const std::string& text) { Say(serial, text); });
  if (settings_.serial && serial == *settings_.serial && !time->OpenOutputs(settings_.time, error)) {
    if (refused_.insert(serial).second) Say(serial, error);
    return nullptr;
  }
  Say(serial, PrintableText(link) + " -> " + bridge->TerminalPath());
  if (!settings_.lockFolder.empty()) {
    bool heldElsewhere = false;
    std::string why;
    if (auto lock = serve::DeviceLock::Acquire(settings_.lockFolder, serial, why, heldElsewhere)) {
      locks_[serial] = std::move(lock);
    } else {
      // Served all the same; the window may then switch the messages off when it closes, and
      // the silence rule switches them on again.
      Say(serial, "no lock: " + PrintableText(why));
    }
  }
  auto device = std::make_unique<ServedDevice>(serial, std::move(bridge), unixSeconds_,
                                               std::move(time), onNavPvt_);
  ServedDevice* served = device.get();
  devices_.emplace(serial, std::move(device));
  return served;
}

void ServeService::Scan() {
  lastScanMs_ = context_.nowMs();
  for (const ListedDevice& listed : ListFamilyDevices(context_.hid, context_.unopenedIdentity)) {
    if (settings_.serial && listed.serial != *settings_.serial) continue;
    const auto it = devices_.find(listed.serial);
    if (it != devices_.end() && it->second->Attached()) continue;
    if (!listed.accessible) {
      if (refused_.insert(listed.serial).second) Say(listed.serial, OpenFailureReason(listed));
      continue;
    }
    std::string error;
    std::unique_ptr<DeviceSession> session =
        DeviceSession::Open(context_.hid, context_.sleeper, listed, error);
    if (session) {
      if (const std::optional<std::string> reason = session->UnsupportedFirmwareReason()) {
        if (refused_.insert(listed.serial).second) Say(listed.serial, *reason);
        continue;
      }
    }
    if (!session) {
      if (refused_.insert(listed.serial).second) Say(listed.serial, error);
      continue;
    }
    ServedDevice* served = Serve(listed.serial);
    if (served == nullptr) continue;
    refused_.erase(listed.serial);
    served->Attach(std::move(session), context_.nowMs());
    Say(listed.serial, "attached");
  }
}

bool ServeService::AllWantedAttached() const {
  if (!settings_.serial) return false;  // serving every device: a new one may come at any time
  const ServedDevice* device = Find(*settings_.serial);
  return device != nullptr && device->Attached();
}

void ServeService::Tick() {
  Housekeep();
  for (auto& [serial, device] : devices_) ReadDevice(serial);
}

void ServeService::Housekeep() {
  const int64_t now = context_.nowMs();
  if ((!lastScanMs_ || now - *lastScanMs_ >= kServeScanIntervalMs) && !AllWantedAttached()) Scan();
  for (auto& [serial, device] : devices_) {
    device->DiscardReaderInput();
    device->Housekeep(context_.nowMs());
  }
}

std::optional<int64_t> ServeService::QuietForMs(const std::string& serial) const {
  const ServedDevice* device = Find(serial);
  if (device == nullptr || !device->Attached()) return std::nullopt;
  return device->QuietForMs(context_.nowMs());
}

bool ServeService::ReadDevice(const std::string& serial, bool followed) {
  const auto it = devices_.find(serial);
  if (it == devices_.end() || !it->second->Attached()) return false;
  if (it->second->Poll(context_.nowMs(), followed)) return true;
  Say(serial, "gone; waiting for it to come back");
  return false;
}

std::vector<std::pair<std::string, int>> ServeService::ReadDescriptors() const {
  std::vector<std::pair<std::string, int>> descriptors;
  for (const auto& [serial, device] : devices_) {
    if (device->Attached()) descriptors.emplace_back(serial, device->ReadDescriptor());
  }
  return descriptors;
}

void ServeService::Stop() {
  for (auto& [serial, device] : devices_) device->SwitchOffAndDetach();
  devices_.clear();  // each bridge removes its link
  locks_.clear();    // only once the messages are off
}

std::vector<serve::DeviceMetrics> ServeService::Metrics() const {
  std::vector<serve::DeviceMetrics> metrics;
  for (const auto& [serial, device] : devices_) metrics.push_back(device->Metrics());
  return metrics;
}

std::string ServeService::StatusText() const {
  if (devices_.empty()) return "waiting for a device";
  std::string text;
  for (const auto& [serial, device] : devices_) {
    if (!text.empty()) text += ", ";
    text += PrintableText(serial) + (device->Attached() ? " attached" : " gone");
  }
  return text;
}

const ServedDevice* ServeService::Find(const std::string& serial) const {
  const auto it = devices_.find(serial);
  return it == devices_.end() ? nullptr : it->second.get();
}

}  // namespace qtx::ctl
