// The demo program: the real window on a simulated bus in real time, with two devices attached.
#include <QApplication>
#include <QComboBox>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dark_palette.h"
#include "demo_family.h"
#include "desktop_url_opener.h"
#include "family_state_sync.h"
#include "file_picker.h"
#include "frmMain.h"
#include "qt_message_boxes.h"
#include "recording_fakes.h"
#include "replay_options.h"
#include "sim_bus.h"
#include "sim_clock.h"
#include "window_startup.h"
#include "device/sleeper.h"
#include "diag/linux_os_version.h"

namespace {

// Says on stdout what it hands to the desktop, so a demo run shows every link it opened.
class EchoingUrlOpener final : public qtx::UrlOpener {
 public:
  bool Open(const std::string& address) override {
    std::cout << "open " << address << std::endl;
    return desktop_.Open(address);
  }
  void SetLaterFailureHandler(FailureHandler handler) override {
    desktop_.SetLaterFailureHandler(std::move(handler));
  }

 private:
  qtx::DesktopUrlOpener desktop_;
};


// scripts/screenshots.sh and the package test: QTX_DEMO_QUIT_AFTER_MS ends the demo that long
// after start-up, printing the devices it lists; QTX_DEMO_SCREENSHOT=file saves the window first.
void ScheduleScreenshot(qtx::frmMain& window) {
  const QString file = qEnvironmentVariable("QTX_DEMO_SCREENSHOT");
  bool ok = false;
  const int afterMs = qEnvironmentVariableIntValue("QTX_DEMO_QUIT_AFTER_MS", &ok);
  if (!ok) return;
  QTimer::singleShot(afterMs, &window, [&window, file] {
    if (!file.isEmpty() && !window.grab().save(file)) std::cerr << "cannot write screenshot\n";
    std::cout << "listed:";
    for (int i = 0; i < window.SerNo->count(); ++i) {
      std::cout << ' ' << window.SerNo->itemText(i).toStdString();
    }
    std::cout << std::endl;
    window.close();
  });
}

// QTX_DEMO_RECORD=file: at exit, every report each device received, one line each: the
// device's serial number, then the report's bytes in hexadecimal. Tests read it.
void WriteRecord(const qtx::sim::DemoFamily& family) {
  const QString file = qEnvironmentVariable("QTX_DEMO_RECORD");
  if (file.isEmpty()) return;
  std::ofstream out(file.toStdString());
  for (const qtx::sim::SimDevice* device : {family.twoOutputs, family.singleOutput}) {
    if (device == nullptr) continue;
    const std::string serial = QString::fromStdU16String(device->Identity().serial).toStdString();
    for (const std::vector<uint8_t>& report : device->ReceivedReports()) {
      out << serial;
      for (const uint8_t byte : report) {
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02X", byte);
        out << hex;
      }
      out << '\n';
    }
  }
  if (!out) std::cerr << "cannot write the record file\n";
}

// QTX_SIMULATE_STATE=file: the devices share their settings and plugging with the runs of
// qtx-gpsdoctl --simulate that name the same file, synchronised every second and at exit.
constexpr int kStateSyncMs = 1000;

std::unique_ptr<qtx::sim::FamilyStateSync> ShareState(qtx::sim::SimBus& bus,
                                                      const qtx::sim::DemoFamily& family) {
  if (qEnvironmentVariable("QTX_SIMULATE_STATE").isEmpty() || family.twoOutputs == nullptr)
    return nullptr;
  std::vector<qtx::sim::SimDevice*> devices;
  for (qtx::sim::SimDevice* device : {family.twoOutputs, family.singleOutput}) {
    if (device != nullptr) devices.push_back(device);  // a replay has one
  }
  auto sync = std::make_unique<qtx::sim::FamilyStateSync>(qtx::sim::DefaultSimulationStateFile(),
                                                          bus, devices);
  std::string error;
  if (!sync->Load(error)) {
    std::cerr << "qtx-gpsdo-demo: the simulation's state is not shared: " << error << "\n";
    return nullptr;
  }
  return sync;
}

void Sync(qtx::sim::FamilyStateSync* sync) {
  static bool said = false;
  std::string error;
  if (sync != nullptr && !sync->Sync(error) && !said) {
    std::cerr << "qtx-gpsdo-demo: the simulation's state is not shared: " << error << "\n";
    said = true;
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  qtx::WindowStartup startup(
      argc, argv,
      {QStringLiteral("qtx-gpsdo-demo"),
       QStringLiteral("The qtx-gpsdo window against two simulated devices, or against one that "
                      "plays a receiver recording (--replay)."),
       {QCommandLineOption(QStringLiteral("replay"),
                           QStringLiteral("The simulated device plays <file>'s receiver bytes: a "
                                          "UBX/NMEA byte stream or a report log of qtx-gpsdoctl "
                                          "record --reports."),
                           QStringLiteral("file")),
        QCommandLineOption(QStringLiteral("replay-speed"),
                           QStringLiteral("Play <n> times as fast (above 0, default 1)."),
                           QStringLiteral("n")),
        QCommandLineOption(QStringLiteral("replay-loop"),
                           QStringLiteral("Start the recording again after its end."))}});
  if (const auto exitCode = startup.CheckCommandLine()) return *exitCode;
  QStringList replayArguments = startup.Arguments();
  std::string usageError;
  const std::optional<qtx::sim::ReplayRequest> replay =
      qtx::sim::TakeReplayOptions(replayArguments, usageError);
  if (!usageError.empty()) {
    std::cerr << "qtx-gpsdo-demo: " << usageError << "\n";
    return 2;
  }
  qtx::sim::ReceiverRecording recording;
  if (replay) {
    std::string reason;
    const qtx::sim::RecordingLoad load =
        qtx::sim::LoadReceiverRecording(replay->file, recording, reason);
    if (load != qtx::sim::RecordingLoad::kLoaded) {
      std::cerr << "qtx-gpsdo-demo: " << reason << "\n";
      return load == qtx::sim::RecordingLoad::kUnreadable ? 1 : 2;
    }
  }

  startup.OpenDisplay();
  if (qEnvironmentVariable("QTX_DEMO_PALETTE") == QStringLiteral("dark")) {
    QApplication::setPalette(qtx::DarkDesktopPalette());
  }

  qtx::sim::RealClock clock;
  const int64_t utcNowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
  qtx::sim::SimBus bus(clock);

  qtx::sim::DemoFamilyOptions options{utcNowMs};
  // Satellites rise and set every few seconds, so the history window's plots move within a minute.
  options.skyTimeScale = 20.0;
  // QTX_DEMO_EMPTY_BUS=1: nothing plugged in, so the window searches for ever (bench/process.sh
  // compares the real tool's searching with this).
  const bool emptyBus = qEnvironmentVariable("QTX_DEMO_EMPTY_BUS") == QStringLiteral("1");
  qtx::sim::DemoFamily family =
      emptyBus ? qtx::sim::DemoFamily{} : qtx::sim::AddDemoFamily(bus, options);
  if (replay && family.twoOutputs != nullptr) {
    // One device, playing the recording.
    bus.Unplug(*family.singleOutput);
    family.singleOutput = nullptr;
    qtx::sim::PlayRecording(*family.twoOutputs, std::move(recording), replay->pace);
  }

  const std::unique_ptr<qtx::sim::FamilyStateSync> shared = ShareState(bus, family);

  qtx::ThreadSleeper sleeper;
  qtx::sim::RecordingSystemClock systemClock;  // the demo never sets the computer's clock
  EchoingUrlOpener browser;
  qtx::LinuxOsVersionSource os;
  qtx::QtMessageBoxes messages;
  qtx::QtFilePicker files;
  const qtx::Platform platform{&bus,      &sleeper, &systemClock, &browser,
                               &os,       &messages, &files,       &clock};

  qtx::frmMain window(platform);
  QTimer sync;
  QObject::connect(&sync, &QTimer::timeout, [&shared] { Sync(shared.get()); });
  const int result = startup.Run(window, [&] {
    if (shared) sync.start(kStateSyncMs);
    ScheduleScreenshot(window);
    if (!qEnvironmentVariable("QTX_DEMO_RECORD").isEmpty()) std::cout << "started" << std::endl;
  });
  Sync(shared.get());
  WriteRecord(family);
  if (!systemClock.Requests().empty()) {
    const qtx::SystemTime& t = systemClock.Requests().back();
    std::cout << systemClock.Requests().size() << " clock setting(s) not applied; the last: "
              << t.wYear << "-" << t.wMonth << "-" << t.wDay << " " << t.wHour << ":" << t.wMinute
              << ":" << t.wSecond << "." << t.wMilliseconds << " UTC" << std::endl;
  }
  return result;
}
