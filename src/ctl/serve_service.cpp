// Finding, attaching, reading and releasing the served devices.
#include "serve_service.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "device_choice.h"
#include "family_listing.h"
#include "serve_link_path.h"

namespace qtx::ctl {
namespace {

using serve::LogPriority;

constexpr char kPtyFolder[] = "/dev/pts/";

// A link as the device locks name it.
std::string AbsoluteLinkPath(const std::string& link) {
  // Run from /tmp, "a/../gps" becomes "/tmp/gps". The path is tidied as text alone, so the link is
  // not followed to its terminal and different spellings of one path compare equal.
  std::error_code ec;
  return std::filesystem::absolute(link, ec).lexically_normal().string();
}

}  // namespace

ServeService::ServeService(CtlContext& context, ServeSettings settings,
                           std::function<double()> unixSeconds, NavPvtArrival onNavPvt)
    : context_(context),
      settings_(std::move(settings)),
      unixSeconds_(std::move(unixSeconds)),
      onNavPvt_(std::move(onNavPvt)) {}

ServeService::~ServeService() { Stop(); }

// Prepares the link folder, settles the lock folders, clears stale links and then attaches what is
// there. The lock folders must be set before RemoveStaleLinks and Serve, which both consult them.
// Returns false when the service should not run; a named device that is merely absent is no
// failure, as later scans pick it up.
bool ServeService::Start() {
  const bool oneDevice = settings_.serial.has_value();
  const std::string folder = LinkFolderFor(settings_.ptyPath, oneDevice, settings_.defaultLinkFolder);
  std::string error;
  if (!linkFolder_.Prepare(folder, settings_.runtimeRoot, error)) {
    context_.err << serve::LogPrefix(LogPriority::kError) << "qtx-gpsdoctl serve: " << PrintableText(error) << "\n";
    context_.err.flush();
    return false;
  }
  // An explicit lock folder wins; a simulated run keeps its locks beside its own links, apart from
  // those for real devices.
  lockFolder_ = !settings_.lockFolder.empty() ? settings_.lockFolder
                : context_.simulated          ? folder + "/locks"
                                              : serve::DeviceLock::DefaultFolder();
  // A real device may be served by the system's service as well as by this user's.
  lockFolders_ = {lockFolder_};
  if (settings_.lockFolder.empty() && !context_.simulated) {
    for (const std::string& other : serve::DeviceLock::Folders()) {
      if (other != lockFolder_) lockFolders_.push_back(other);
    }
  }
  // Skipped for one device, where the folder may be merely the parent of the --pty path: /tmp for
  // /tmp/gps, with links of other programs in it.
  if (!oneDevice) RemoveStaleLinks(folder);
  // Serving the named device before the scan makes its link exist even while the device is
  // unplugged.
  if (oneDevice && Serve(*settings_.serial) == nullptr) return false;
  Scan();
  if (oneDevice && !AllWantedAttached()) NameAttachedSerials();
  const bool servedElsewhere = std::any_of(refused_.begin(), refused_.end(),
                                           [](const auto& refused) { return refused.second == "served_elsewhere"; });
  if (!oneDevice && devices_.empty() && servedElsewhere) {
    context_.err << serve::LogPrefix(LogPriority::kError)
                 << "qtx-gpsdoctl serve: every device found is served by another qtx-gpsdoctl serve; "
                    "not starting a second\n";
    context_.err.flush();
    return false;
  }
  // A lock or link that could not be had for a device during the scan fails the start, even if
  // other devices are being served.
  return !unbridged_;
}

void ServeService::Say(const std::string& serial, const std::string& text, LogPriority priority) {
  context_.err << serve::LogPrefix(priority) << "qtx-gpsdoctl serve: " << PrintableText(serial)
               << ": " << text << "\n";
  context_.err.flush();
}

// Records why a device is not served, for Metrics and StatusText, and says it once. Scans meet the
// same obstacle again and again; while the entry stays, a new reason replaces the old one
// silently. Scan erases the entry when the device attaches, after which a refusal is said again.
void ServeService::Refuse(const std::string& serial, const std::string& reason, const std::string& text) {
  const auto [it, first] = refused_.insert_or_assign(serial, reason);
  if (first) Say(serial, text, LogPriority::kError);
}

// Maps each link named in a lock's description to the path of that lock, from which Serve finds
// the holder's PID. A folder that cannot be opened adds nothing, and if two locks name one link
// the first found stays.
std::map<std::string, std::string> ServeService::KeptLinks() const {
  std::map<std::string, std::string> kept;
  std::error_code ec;
  for (const std::string& lockFolder : lockFolders_) {
    for (const auto& lock : std::filesystem::directory_iterator(lockFolder, ec)) {
      if (const std::optional<std::string> link = serve::DeviceLock::DescriptionOf(lock.path().string())) {
        kept.emplace(*link, lock.path().string());
      }
    }
  }
  return kept;
}

void ServeService::RemoveStaleLinks(const std::string& folder) {
  const std::map<std::string, std::string> kept = KeptLinks();
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (!entry.is_symlink(ec)) continue;
    const std::string target = std::filesystem::read_symlink(entry.path(), ec).string();
    // rfind from position 0 tests the prefix: a link to /dev/pts/7 is considered, one to
    // /dev/ttyUSB0 is left alone. A link that cannot be read is left too.
    if (ec || target.rfind(kPtyFolder, 0) != 0) continue;
    // A link no running service keeps was left by one that is gone: the kernel hands its
    // terminal's number to the next pseudo-terminal, someone else's.
    if (kept.count(AbsoluteLinkPath(entry.path().string())) != 0) continue;
    if (std::filesystem::remove(entry.path(), ec)) {
      Say(entry.path().filename().string(), "removed the stale link to " + target, LogPriority::kWarning);
    }
  }
}

void ServeService::NameAttachedSerials() {
  std::string attached;
  for (const ListedDevice& listed : ListFamilyDevices(context_.hid, context_.unopenedIdentity)) {
    attached += (attached.empty() ? "" : ", ") + PrintableText(listed.serial);
  }
  Say(*settings_.serial,
      "not attached; waiting for it (attached: " + (attached.empty() ? std::string("none") : attached) + ")",
      LogPriority::kWarning);
}

// Gives the device its lock, link, terminal and time outputs, and returns the existing entry if it
// has them already. It does not need the device to be attached; Attach comes later, from Scan.
// Every null return goes through Refuse, and what was acquired up to then is still in local
// owners, so it is given up on return.
ServedDevice* ServeService::Serve(const std::string& serial) {
  if (const auto it = devices_.find(serial); it != devices_.end()) return it->second.get();
  std::string lockError;
  // Acquire is given lockFolder_ alone, so a holder in one of the other folders has to be found
  // first.
  bool heldElsewhere = serve::DeviceLock::IsHeld(lockFolders_, serial);
  std::unique_ptr<serve::DeviceLock> lock;
  if (!heldElsewhere) lock = serve::DeviceLock::Acquire(lockFolder_, serial, lockError, heldElsewhere);
  if (heldElsewhere) {
    std::optional<pid_t> pid;
    for (const std::string& lockFolder : lockFolders_) {
      // The first folder that yields a PID settles it; without one the message leaves the PID out.
      if (!pid) pid = serve::DeviceLock::HolderOf(serve::DeviceLock::PathFor(lockFolder, serial));
    }
    const std::string holder = pid ? " (PID " + std::to_string(*pid) + ")" : "";
    Refuse(serial, "served_elsewhere",
           "another qtx-gpsdoctl serve" + holder + " serves this device; not serving it twice");
    return nullptr;
  }
  if (!lock) {
    Refuse(serial, "no_lock", lockError);
    // Makes Start return false. The refusal for a device served elsewhere does not set this, since
    // other devices may still be served.
    unbridged_ = true;
    return nullptr;
  }
  const std::string link = LinkPathFor(serial, settings_.ptyPath, settings_.serial.has_value(),
                                       settings_.defaultLinkFolder);
  // A link another running service keeps (another device's, at the same --pty path) is not taken.
  const std::map<std::string, std::string> keptLinks = KeptLinks();
  if (const auto kept = keptLinks.find(AbsoluteLinkPath(link)); kept != keptLinks.end()) {
    const std::optional<pid_t> pid = serve::DeviceLock::HolderOf(kept->second);
    Refuse(serial, "no_link",
           PrintableText(link) + " is kept by another qtx-gpsdoctl serve" +
               (pid ? " (PID " + std::to_string(*pid) + ")" : std::string()) + "; not taking it over");
    unbridged_ = true;
    return nullptr;
  }
  std::string error;
  std::unique_ptr<serve::PtyBridge> bridge = serve::PtyBridge::Open(link, error);
  if (!bridge) {
    Refuse(serial, "no_link", error);
    unbridged_ = true;
    return nullptr;
  }
  auto time = std::make_unique<serve::TimeSource>(
      settings_.time.correctionSeconds,
      [this, serial](const std::string& text, LogPriority priority) {
        Say(serial, text, priority);
      });
  // Time outputs are opened just for the device named in the settings; when all devices are
  // served, none of them opens any.
  if (settings_.serial && serial == *settings_.serial && !time->OpenOutputs(settings_.time, error)) {
    Refuse(serial, "no_time_output", error);
    return nullptr;
  }
  Say(serial, PrintableText(link) + " -> " + bridge->TerminalPath());
  // Other services starting in the same folder leave this link alone.
  lock->Describe(AbsoluteLinkPath(link));
  if (settings_.linkMade) settings_.linkMade(link, bridge->TerminalPath());
  // The lock moves into locks_ and not into the device, so that Stop can release it after the
  // device has been destroyed.
  locks_.insert_or_assign(serial, std::move(lock));
  auto device = std::make_unique<ServedDevice>(serial, std::move(bridge), unixSeconds_,
                                               std::move(time), onNavPvt_);
  // A device made after SetEventSink picks up the stored sink and options here; SetEventSink
  // itself passes them to the devices that exist by then.
  device->Events().SetOptions(eventOptions_);
  device->Events().SetSink(eventSink_);
  // This pointer stays good after the move below, as the map takes over the owning pointer and the
  // device itself does not move.
  ServedDevice* served = device.get();
  served->SetSay([this, serial](const std::string& text, LogPriority priority) {
    Say(serial, text, priority);
  });
  if (settings_.enforce) served->Enforce(&*settings_.enforce, &context_.sleeper);
  devices_.emplace(serial, std::move(device));
  return served;
}

// Attaches listed devices that are not attached yet, both new ones and those that were lost and
// have returned. A problem with one device is recorded and the scan goes on to the next.
void ServeService::Scan() {
  // Set before the work, so a scan that attaches nothing also waits out the interval before
  // Housekeep repeats it.
  lastScanMs_ = context_.nowMs();
  for (const ListedDevice& listed : ListFamilyDevices(context_.hid, context_.unopenedIdentity)) {
    if (settings_.serial && listed.serial != *settings_.serial) continue;
    const auto it = devices_.find(listed.serial);
    if (it != devices_.end() && it->second->Attached()) continue;
    if (!listed.accessible) {
      Refuse(listed.serial, "no_access", OpenFailureReason(listed));
      continue;
    }
    // Another service's device is left alone, not even opened.
    if (it == devices_.end() && serve::DeviceLock::IsHeld(lockFolders_, listed.serial)) {
      Refuse(listed.serial, "served_elsewhere", "another qtx-gpsdoctl serve serves this device; not serving it twice");
      continue;
    }
    std::string error;
    std::unique_ptr<DeviceSession> session =
        DeviceSession::Open(context_.hid, context_.sleeper, listed, error);
    if (session) {
      // Asked before Serve, so a new device with unsupported firmware gets neither a lock nor a
      // link.
      if (const std::optional<std::string> reason = session->UnsupportedFirmwareReason()) {
        Refuse(listed.serial, "unsupported_firmware", *reason);
        continue;
      }
    }
    if (!session) {
      Refuse(listed.serial, "open_failed", error);
      continue;
    }
    // For a device that came back this returns the existing entry, so its link and terminal stay
    // the same across an unplug.
    ServedDevice* served = Serve(listed.serial);
    if (served == nullptr) continue;
    // With the old refusal gone, a later loss shows as "unplugged" in Metrics and not under an
    // outdated reason.
    refused_.erase(listed.serial);
    served->Attach(std::move(session), context_.nowMs());
    Say(listed.serial, "attached", LogPriority::kNotice);
  }
}

bool ServeService::AllWantedAttached() const {
  if (!settings_.serial) return false;  // serving every device: a new one may come at any time
  const ServedDevice* device = Find(*settings_.serial);
  return device != nullptr && device->Attached();
}

// May be called before or after devices exist: the values are stored for devices Serve makes later
// and handed at once to those already there.
void ServeService::SetEventSink(EventSink sink, events::TimelineOptions options) {
  eventSink_ = std::move(sink);
  eventOptions_ = options;
  for (auto& [serial, device] : devices_) {
    device->Events().SetOptions(options);
    device->Events().SetSink(eventSink_);
  }
}

// One full round for a caller that does not use ServeReadLoop: housekeeping first, so a device
// attached by its scan is read in the same round. ReadDevice neither adds nor removes entries,
// which keeps this iteration valid.
void ServeService::Tick() {
  Housekeep();
  for (auto& [serial, device] : devices_) ReadDevice(serial);
}

void ServeService::Housekeep() {
  const int64_t now = context_.nowMs();
  // The first call scans at once because lastScanMs_ is empty. Once a single named device is
  // attached, scanning stops until it is lost.
  if ((!lastScanMs_ || now - *lastScanMs_ >= kServeScanIntervalMs) && !AllWantedAttached()) Scan();
  for (auto& [serial, device] : devices_) {
    device->DiscardReaderInput();
    // The clock is read again for each device, since the scan and the devices before it may have
    // taken time.
    device->Housekeep(context_.nowMs());
  }
}

// No value means that the next read should wait on the descriptor; ReadWatched then enables the
// notifier again. A lost device gives no value either.
std::optional<int64_t> ServeService::QuietForMs(const std::string& serial) const {
  const ServedDevice* device = Find(serial);
  if (device == nullptr || !device->Attached()) return std::nullopt;
  return device->QuietForMs(context_.nowMs());
}

// Returns whether the device is still attached after the read; false tells ServeReadLoop to sync
// its watches.
bool ServeService::ReadDevice(const std::string& serial, bool followed) {
  const auto it = devices_.find(serial);
  if (it == devices_.end() || !it->second->Attached()) return false;
  if (it->second->Poll(context_.nowMs(), followed)) return true;
  // The entry stays in devices_ with its lock and link, so programs can keep the link open until a
  // scan attaches the device again.
  Say(serial, "gone; waiting for it to come back", LogPriority::kWarning);
  return false;
}

std::vector<std::pair<std::string, int>> ServeService::ReadDescriptors() const {
  std::vector<std::pair<std::string, int>> descriptors;
  for (const auto& [serial, device] : devices_) {
    // The descriptor may be negative, for a device that must be read on a timer; it is passed on
    // as it is.
    if (device->Attached()) descriptors.emplace_back(serial, device->ReadDescriptor());
  }
  return descriptors;
}

// Switches off all devices before destroying any of them. The destructor calls this again, and
// after an explicit Stop it finds both maps empty.
void ServeService::Stop() {
  for (auto& [serial, device] : devices_) device->SwitchOffAndDetach();
  devices_.clear();  // each bridge removes its link
  locks_.clear();    // only once the messages are off
}

// Reports each serial once: first the served devices, then the refused ones that have no entry in
// devices_.
std::vector<serve::DeviceMetrics> ServeService::Metrics() const {
  std::vector<serve::DeviceMetrics> metrics;
  for (const auto& [serial, device] : devices_) {
    metrics.push_back(device->Metrics());
    if (metrics.back().up) continue;
    const auto refused = refused_.find(serial);
    // A device that was lost and then refused on its return shows that reason, such as
    // "no_access"; without a refusal it counts as unplugged.
    metrics.back().downReason = refused != refused_.end() ? refused->second : "unplugged";
  }
  for (const auto& [serial, reason] : refused_) {
    if (devices_.count(serial) != 0) continue;
    serve::DeviceMetrics m;
    m.serial = serial;
    m.downReason = reason;
    metrics.push_back(std::move(m));
  }
  return metrics;
}

// With A1 attached and B2 refused for access the text is "A1 attached, B2 not served (no_access)".
// A serial in both maps appears once, with its attached or gone state.
std::string ServeService::StatusText() const {
  if (devices_.empty() && refused_.empty()) return "waiting for a device";
  std::string text;
  for (const auto& [serial, device] : devices_) {
    if (!text.empty()) text += ", ";
    text += PrintableText(serial) + (device->Attached() ? " attached" : " gone");
  }
  for (const auto& [serial, reason] : refused_) {
    if (devices_.count(serial) != 0) continue;
    if (!text.empty()) text += ", ";
    text += PrintableText(serial) + " not served (" + reason + ")";
  }
  return text;
}

const ServedDevice* ServeService::Find(const std::string& serial) const {
  const auto it = devices_.find(serial);
  return it == devices_.end() ? nullptr : it->second.get();
}

}  // namespace qtx::ctl
