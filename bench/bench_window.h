// The real window on the simulated bus for the benchmarks, with reads that can be replaced by a
// prepared full read, and the procedures the benchmarks call opened up.
#pragma once

#include <QTimer>
#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/frmMain.h"
#include "device/hid_platform.h"
#include "sim/recording_fakes.h"
#include "sim/sim_bus.h"
#include "sim/sim_clock.h"

namespace qtx::bench {

class BenchForm : public frmMain {
 public:
  using frmMain::frmMain;
  using frmMain::LoadDeviceSettings;
};

// The bus as the window sees it; while a replay is set every read returns it whole.
class ReplayBus final : public HidPlatform {
 public:
  explicit ReplayBus(sim::SimBus& bus) : bus_(bus) {}
  void Replay(std::span<const uint8_t> read) { replay_ = read; }
  int Reads() const { return reads_; }

  std::vector<std::string> PresentInterfaces() override { return bus_.PresentInterfaces(); }
  Handle Open(const std::string& path, bool overlapped) override {
    return bus_.Open(path, overlapped);
  }
  bool GetAttributes(Handle h, HidAttributes& a) override { return bus_.GetAttributes(h, a); }
  bool GetSerialNumberString(Handle h, std::span<uint8_t> b) override {
    return bus_.GetSerialNumberString(h, b);
  }
  bool GetManufacturerString(Handle h, std::span<uint8_t> b) override {
    return bus_.GetManufacturerString(h, b);
  }
  bool GetProductString(Handle h, std::span<uint8_t> b) override {
    return bus_.GetProductString(h, b);
  }
  bool GetCapabilities(Handle h, HidCapabilities& c) override { return bus_.GetCapabilities(h, c); }
  bool GetFeature(Handle h, std::span<uint8_t> b) override { return bus_.GetFeature(h, b); }
  bool SetFeature(Handle h, std::span<const uint8_t> r) override { return bus_.SetFeature(h, r); }
  bool Close(Handle h) override { return bus_.Close(h); }
  bool Read(Handle h, std::span<uint8_t> buffer, uint32_t& bytesRead) override {
    ++reads_;
    if (replay_.empty()) return bus_.Read(h, buffer, bytesRead);
    const std::size_t n = std::min(replay_.size(), buffer.size());
    std::copy_n(replay_.begin(), n, buffer.begin());
    bytesRead = static_cast<uint32_t>(n);
    return true;
  }

 private:
  sim::SimBus& bus_;
  std::span<const uint8_t> replay_;
  int reads_ = 0;
};

// Everything a window needs, simulated; devices are added by the benchmark.
struct SimulatedDesk {
  sim::VirtualClock clock;
  sim::SimBus bus{clock};
  ReplayBus replay{bus};
  sim::RecordingSystemClock systemClock;
  sim::RecordingUrlOpener browser;
  sim::FixedOsVersionSource os;
  sim::RecordingMessageBoxes messages;

  Platform Seams() { return Platform{&replay, &clock, &systemClock, &browser, &os, &messages}; }

  // A started window whose timer is left to the benchmark.
  std::unique_ptr<BenchForm> StartWindow() {
    auto form = std::make_unique<BenchForm>(Seams());
    form->Form_Load();
    form->Timer->stop();
    return form;
  }
};

}  // namespace qtx::bench
