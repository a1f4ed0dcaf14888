// The real window on the simulated bus for the benchmarks, with reads that can be replaced by a
// prepared full read, and the procedures the benchmarks call opened up.
#pragma once

#include <QTimer>
#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "frmMain.h"
#include "history_desk.h"
#include "recording_fakes.h"
#include "replay_hid_platform.h"
#include "sim_bus.h"
#include "sim_clock.h"
#include "device/hid_platform.h"

namespace qtx::bench {

class BenchForm : public frmMain {
 public:
  using frmMain::frmMain;
  using frmMain::LoadDeviceSettings;
  // The device's kept history, once it has one.
  DeviceHistory* History(const QString& serial) const { return histories->Find(serial); }
};

// The bus as the window sees it; while a replay is set every read returns it whole.
using ReplayBus = sim::ReplayHidPlatform;

// Everything a window needs, simulated; devices are added by the benchmark.
struct SimulatedDesk {
  sim::VirtualClock clock;
  sim::SimBus bus{clock};
  ReplayBus replay{bus};
  sim::RecordingSystemClock systemClock;
  sim::RecordingUrlOpener browser;
  sim::FixedOsVersionSource os;
  sim::RecordingMessageBoxes messages;

  // The steady clock too, so each tick hands the history its due epochs as the program does.
  Platform Seams() {
    return Platform{&replay, &clock, &systemClock, &browser, &os, &messages, nullptr, &clock};
  }

  // A started window whose timer is left to the benchmark.
  std::unique_ptr<BenchForm> StartWindow() {
    auto form = std::make_unique<BenchForm>(Seams());
    form->Form_Load();
    form->Timer->stop();
    return form;
  }
};

}  // namespace qtx::bench
