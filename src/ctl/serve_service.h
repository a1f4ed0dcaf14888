// The receiver service: finds the devices to serve, keeps one pseudo-terminal per device, reads
// each attached device and switches their navigation messages off when it stops.
// Event-loop free: the caller either reads each device when its ReadDescriptors() entry polls
// readable (ReadDevice) and runs Housekeep() every kServeHousekeepingMs, or, for a platform
// without descriptors, runs Tick() every few milliseconds.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ctl_context.h"
#include "device_lock.h"
#include "link_folder.h"
#include "log_priority.h"
#include "metrics_exposition.h"
#include "served_device.h"
#include "settings_profile.h"
#include "time_source.h"

namespace qtx::ctl {

inline constexpr int64_t kServeScanIntervalMs = 1000;
inline constexpr int64_t kServeHousekeepingMs = 1000;

struct ServeSettings {
  std::optional<std::string> serial;   // serve this device only; otherwise every device
  std::optional<std::string> ptyPath;  // --pty: the link (one device) or the links' folder
  std::string defaultLinkFolder;       // without --pty
  std::optional<SettingsProfile> enforce;  // --enforce: the profile every device is kept at
  std::string runtimeRoot;             // missing folders are created only inside it
  // Where each served device's lock is held (device_lock/device_lock.h): one service per device, and
  // the window leaves a served device's messages on. Empty: DeviceLock's default folder, or,
  // for simulated devices (which belong to this process), a "locks" folder beside the links.
  std::string lockFolder;
  // Told of every link made, with its terminal (the link keeper).
  std::function<void(const std::string& link, const std::string& terminal)> linkMade;
  serve::TimeSourceSettings time;      // the daemons' channels: the --serial device's only
};

class ServeService {
 public:
  // unixSeconds reads the host's CLOCK_REALTIME, which stamps every read as it returns;
  // onNavPvt, when given, hears of every NAV-PVT with the arrival of the read that completed it.
  ServeService(CtlContext& context, ServeSettings settings, std::function<double()> unixSeconds,
               NavPvtArrival onNavPvt = {});
  ~ServeService();
  ServeService(const ServeService&) = delete;
  ServeService& operator=(const ServeService&) = delete;

  // Checks the links' folder, removes links in it that no running service keeps (a service
  // killed before it could remove them), creates the link of the one served device (so gpsd
  // can be started before the device is plugged in) and looks for the devices. False, with
  // the reason on stderr, when the folder is unsafe, the device is served by another process,
  // or a device found cannot get its link.
  bool Start();
  // One round: Housekeep(), then read every attached device once.
  void Tick();
  // Looks for devices when due, throws away what readers wrote, switches messages on again after
  // a silence and re-reads settings when due: everything but the reads.
  void Housekeep();
  // One read of the device with serial, when it is attached. False when the device is not
  // attached (any more): the set of ReadDescriptors() may have changed.
  bool ReadDevice(const std::string& serial, bool followed = true);
  // How long the attached device's reports may stay queued now (ServedDevice::QuietForMs).
  std::optional<int64_t> QuietForMs(const std::string& serial) const;
  // Every attached device with the descriptor that polls readable when its read would not wait
  // (-1: the platform offers none; read it on Tick()'s rhythm).
  std::vector<std::pair<std::string, int>> ReadDescriptors() const;
  // Where the events of every served device go, and how they are debounced.
  void SetEventSink(EventSink sink, events::TimelineOptions options = {});
  // Rate-0 commands to every attached device, handles closed, links removed.
  void Stop();

  std::vector<serve::DeviceMetrics> Metrics() const;
  // "QTX8A10473 attached, QTX10B20981 gone": for the service manager's status line.
  std::string StatusText() const;
  const ServedDevice* Find(const std::string& serial) const;
  std::size_t ServedCount() const { return devices_.size(); }

 private:
  void Scan();
  // With --serial, once that device is attached there is nothing to look for.
  bool AllWantedAttached() const;
  ServedDevice* Serve(const std::string& serial);
  // Says once why serial is not served, and shows the reason on its qtx_gpsdo_up.
  void Refuse(const std::string& serial, const std::string& reason, const std::string& text);
  // The links that running services keep, each with its lock file.
  std::map<std::string, std::string> KeptLinks() const;
  void RemoveStaleLinks(const std::string& folder);
  void NameAttachedSerials();
  void Say(const std::string& serial, const std::string& text,
           serve::LogPriority priority = serve::LogPriority::kInfo);

  CtlContext& context_;
  ServeSettings settings_;
  std::function<double()> unixSeconds_;
  NavPvtArrival onNavPvt_;
  std::string lockFolder_;                // where this service takes its locks
  std::vector<std::string> lockFolders_;  // where another service's lock counts too
  serve::LinkFolder linkFolder_;
  // Destroyed after the devices, so a link never outlives the lock of its device.
  std::map<std::string, std::unique_ptr<serve::DeviceLock>> locks_;
  std::map<std::string, std::unique_ptr<ServedDevice>> devices_;
  std::map<std::string, std::string> refused_;  // serial -> why it is not served, said once
  bool unbridged_ = false;  // a device found could not get its link
  std::optional<int64_t> lastScanMs_;
  EventSink eventSink_;
  events::TimelineOptions eventOptions_;
};

}  // namespace qtx::ctl
