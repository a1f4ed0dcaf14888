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

#include "ctl/ctl_context.h"
#include "ctl/served_device.h"
#include "serve/device_lock.h"
#include "serve/metrics_exposition.h"
#include "serve/time_source.h"

namespace qtx::ctl {

inline constexpr int64_t kServeScanIntervalMs = 1000;
inline constexpr int64_t kServeHousekeepingMs = 1000;

struct ServeSettings {
  std::optional<std::string> serial;   // serve this device only; otherwise every device
  std::optional<std::string> ptyPath;  // --pty: the link (one device) or the links' folder
  std::string defaultLinkFolder;       // without --pty
  // Where each served device's lock is held (serve/device_lock.h), so the window leaves its
  // messages on; empty: no locks.
  std::string lockFolder;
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

  // Creates the link of the one served device (so gpsd can be started before the device is
  // plugged in) and looks for the devices. False, with the reason on stderr, when the link
  // cannot be made.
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
  void Say(const std::string& serial, const std::string& text);

  CtlContext& context_;
  ServeSettings settings_;
  std::function<double()> unixSeconds_;
  NavPvtArrival onNavPvt_;
  std::map<std::string, std::unique_ptr<ServedDevice>> devices_;
  std::map<std::string, std::unique_ptr<serve::DeviceLock>> locks_;  // of the served devices
  std::set<std::string> refused_;  // said once why they are not served, until they are
  std::optional<int64_t> lastScanMs_;
};

}  // namespace qtx::ctl
