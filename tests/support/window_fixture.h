// A window on a simulated platform: the bus, virtual time and recording fakes for the clock,
// the browser, the OS version and the message box.
#pragma once

#include <gtest/gtest.h>

#include <QLocale>
#include <memory>
#include <vector>

#include "recording_fakes.h"
#include "sim_bus.h"
#include "sim_clock.h"
#include "support/scripted_file_picker.h"
#include "support/testable_form.h"

namespace qtx::testing {

// The backends a window test runs against; everything the window does shows up here.
struct SimulatedPlatform {
  sim::VirtualClock clock;
  sim::SimBus bus{clock};
  sim::RecordingSystemClock systemClock;
  sim::RecordingUrlOpener browser;
  sim::FixedOsVersionSource os;
  sim::RecordingMessageBoxes messages;
  ScriptedFilePicker files;

  Platform Seams() {
    return Platform{&bus, &clock, &systemClock, &browser, &os, &messages, &files, &clock};
  }
};

class WindowTest : public ::testing::Test {
 protected:
  void TearDown() override {
    form.reset();
    QLocale::setDefault(savedLocale);
  }

  // Adds a device of the family (two-output 0x7308, firmware 1.08 unless told otherwise).
  sim::SimDevice& AddDevice(uint16_t productId = family::kProductId7308,
                            std::u16string serial = u"QTX00001", uint16_t release = 0x0108) {
    return sim.bus.AddDevice(sim::DeviceIdentity::ForModel(productId, std::move(serial), release));
  }

  // Builds the window and runs its start-up sequence, as the program does.
  TestableForm& StartWindow() {
    form = std::make_unique<TestableForm>(sim.Seams());
    form->Form_Load();
    return *form;
  }

  // Builds the window without starting it, for tests that drive single procedures.
  TestableForm& BuildWindow() {
    form = std::make_unique<TestableForm>(sim.Seams());
    return *form;
  }

  // Opens device's two handles on the bus and records them, its attributes and capabilities in
  // the built window's state as opening would, without running discovery. The list counts as built.
  void OpenWithoutDiscovery(sim::SimDevice& device) {
    AppState& s = State();
    s.DevicePath = sim.bus.PathOf(device);
    s.DeviceHandle = sim.bus.Open(s.DevicePath, false);
    s.OverlappedHandle = sim.bus.Open(s.DevicePath, true);
    s.DeviceAttributes = HidAttributes{};
    s.DeviceAttributes.Size = 12;
    sim.bus.GetAttributes(s.DeviceHandle, s.DeviceAttributes);
    sim.bus.GetCapabilities(s.DeviceHandle, s.Capabilities);
    s.DeviceOpen = kSet;
    s.DeviceListReady = kSet;
  }

  // Runs the window's poll tick once after letting ms of virtual time pass.
  void Tick(int64_t ms = 10) {
    sim.clock.Advance(ms);
    form->Timer_Timer();
  }

  // Closes the window as the user would; runs the shut-down sequence once.
  void CloseWindow() {
    int cancel = 0;
    form->Form_Unload(cancel);
  }

  AppState& State() { return form->MutableState(); }

  // Uses a decimal-comma locale for the rest of the test; restored at tear-down.
  static void UseCommaLocale() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }

  SimulatedPlatform sim;
  std::unique_ptr<TestableForm> form;

 private:
  QLocale savedLocale;
};

// The reports a device received, from the index on.
inline std::vector<std::vector<uint8_t>> ReportsSince(const sim::SimDevice& device,
                                                      std::size_t from) {
  const auto& all = device.ReceivedReports();
  if (from >= all.size()) return {};
  return {all.begin() + static_cast<std::ptrdiff_t>(from), all.end()};
}

// A report of length bytes: the given leading bytes, then zeros.
inline std::vector<uint8_t> Report(std::initializer_list<uint8_t> leading, std::size_t length = 65) {
  std::vector<uint8_t> report(leading);
  report.resize(length, 0);
  return report;
}

}  // namespace qtx::testing
