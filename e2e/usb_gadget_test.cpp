// The real window on hidapi, hidraw and usbhid against the simulated device served as a USB gadget; runs inside the test machine.
//
// The tests run in order on one window and one device, as a user's session would: each step
// checks what reached the device (the gadget's record) and what the window shows.
#include <fcntl.h>
#include <hidapi.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "forwarding_hid_platform.h"
#include "hidapi_platform.h"
#include "recording_fakes.h"
#include "window_texts.h"
#include "device/sleeper.h"
#include "gnss/nav_text.h"
#include "support/testable_form.h"
#include "support/ubx_oracles.h"

extern char** environ;

namespace qtx::e2e {
namespace {

using Bytes = std::vector<uint8_t>;
using Reports = std::vector<Bytes>;
using Clock = std::chrono::steady_clock;

// A device the gadget plays: its USB identity.
struct DeviceUnderTest {
  uint16_t productId;
  uint16_t release;
  const char* serial;
  const char* product;
};

constexpr char kGadgetName[] = "qtxe2e";
constexpr uint16_t kVendorId = 0x1209;
constexpr char kManufacturer[] = "QTX Clocks";
constexpr std::size_t kFeatureReportLength = 65;

// A two-output model on firmware 1.08, then a single-output one on firmware 1.02.
constexpr DeviceUnderTest kCurrent{0x7308, 0x0108, "QTX8E2E0042", "QTX-7308 GPSDO"};
constexpr DeviceUnderTest kEarly{0x7310, 0x0102, "QTX10E2E007", "QTX-7310 GPSDO"};

// Where the gadget's receiver stands (its default position), to the window's six decimals.
constexpr double kLatitude = 51.4778161;
constexpr double kLongitude = -0.0014670;
constexpr double kHeightMsl = 45.678;

// The read waits 20 ms for a report at most; the rest is room for a machine emulated in software
// on a busy host, whose virtual processors can stall for a while. A read that blocked would
// take seconds.
constexpr double kReadWaitMs = 20.0;
constexpr double kReadSlackMs = 230.0;

std::string Env(const char* name, const char* fallback = "") {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

std::filesystem::path OutDir() { return Env("QTX_E2E_OUT", "/tmp"); }
// The gadget of the running suite records here.
std::filesystem::path g_recordPath;
std::filesystem::path RecordPath() { return g_recordPath; }
std::filesystem::path UdcFile() {
  return std::filesystem::path("/sys/kernel/config/usb_gadget") / kGadgetName / "UDC";
}

// A report of 65 bytes: the given leading bytes, then zeros.
Bytes Report(std::initializer_list<uint8_t> leading) {
  Bytes report(leading);
  report.resize(kFeatureReportLength, 0);
  return report;
}

Bytes Command(uint8_t code, uint8_t value) { return Report({0x00, code, value}); }

Reports Join(std::initializer_list<Reports> parts) {
  Reports out;
  for (const Reports& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

std::string Hex(const Bytes& bytes) {
  std::string text;
  for (uint8_t b : bytes) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X ", b);
    text += hex;
  }
  return text;
}

// The gadget's record: one report per line, hexadecimal bytes, report ID first.
Reports ReadRecord() {
  Reports reports;
  std::ifstream in(RecordPath());
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    Bytes report;
    std::string word;
    while (words >> word) report.push_back(static_cast<uint8_t>(std::stoul(word, nullptr, 16)));
    reports.push_back(std::move(report));
  }
  return reports;
}

// Writes a line to the gadget's UDC file: a controller's name plugs the device in, "" unplugs it.
bool WriteUdc(const std::string& line) {
  std::ofstream out(UdcFile());
  out << line << '\n';
  out.flush();
  return static_cast<bool>(out);
}

std::string FirstUdc() {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/sys/class/udc", error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names.empty() ? std::string() : names.front();
}

// What a run of the command-line program printed and how it ended.
struct CtlRun {
  int exitCode = -1;
  std::string out;
};

// Runs qtx-gpsdoctl (QTX_E2E_CTL) with args on the real backend and waits at most 30 s.
CtlRun RunCtl(std::vector<std::string> args) {
  CtlRun run;
  const std::string program = Env("QTX_E2E_CTL");
  if (program.empty()) return run;
  const std::string outFile = (OutDir() / "ctl.out").string();
  const std::string log = (OutDir() / "ctl.log").string();
  args.insert(args.begin(), program);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0644);
  pid_t pid = -1;
  const bool started =
      posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (!started) return run;
  int status = 0;
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return run;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(outFile);
  std::ostringstream text;
  text << in.rdbuf();
  run.out = text.str();
  return run;
}

// The gadget program, started with the device's identity and stopped (SIGTERM) at the end.
class GadgetProcess {
 public:
  explicit GadgetProcess(const DeviceUnderTest& device) {
    const std::string program = Env("QTX_E2E_GADGET");
    const std::string log = (OutDir() / "gadget.log").string();
    g_recordPath = OutDir() / (std::string("reports-") + device.serial + ".txt");
    std::vector<std::string> args = {program,
                                     "--name", kGadgetName,
                                     "--vid", std::to_string(kVendorId),
                                     "--pid", std::to_string(device.productId),
                                     "--release", std::to_string(device.release),
                                     "--serial", device.serial,
                                     "--manufacturer", kManufacturer,
                                     "--product", device.product,
                                     "--format", "1",
                                     "--fix-after-ms", "2000",
                                     "--record", RecordPath().string()};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~GadgetProcess() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    for (int i = 0; i < 500; ++i) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  GadgetProcess(const GadgetProcess&) = delete;
  GadgetProcess& operator=(const GadgetProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  bool Running() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }

 private:
  pid_t pid_ = -1;
};

// The real backend, with the time each read holds the window's thread noted on the way through.
class TimedHid final : public sim::ForwardingHidPlatform {
 public:
  explicit TimedHid(HidPlatform& inner) : ForwardingHidPlatform(inner) {}

  bool Read(Handle handle, std::span<uint8_t> buffer, uint32_t& bytesRead) override {
    const auto start = Clock::now();
    const bool ok = Inner().Read(handle, buffer, bytesRead);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    ++reads;
    if (ok && bytesRead > 0) ++readsWithData;
    if (!ok) ++failedReads;
    longestReadMs = std::max(longestReadMs, ms);
    if (ms > kReadWaitMs + 5.0) ++readsOverWait;
    return ok;
  }

  std::size_t reads = 0;
  std::size_t readsWithData = 0;
  std::size_t failedReads = 0;
  std::size_t readsOverWait = 0;
  double longestReadMs = 0.0;
};

struct Session {
  explicit Session(const DeviceUnderTest& d) : device(d), gadget(d) {}
  DeviceUnderTest device;
  GadgetProcess gadget;
  HidapiPlatform hidapi;
  TimedHid hid{hidapi};
  ThreadSleeper sleeper;
  sim::RecordingSystemClock systemClock;
  sim::RecordingUrlOpener browser;
  sim::FixedOsVersionSource os;
  sim::RecordingMessageBoxes messages;
  std::unique_ptr<testing::TestableForm> form;
  std::string udc;
  bool deviceFound = false;

  Platform Seams() { return Platform{&hid, &sleeper, &systemClock, &browser, &os, &messages}; }
};

class GadgetSuite : public ::testing::Test {
 protected:
  static void StartSession(const DeviceUnderTest& device) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    session = new Session(device);
    session->udc = FirstUdc();
    // The gadget plugs itself in; usbhid and hid-generic then make its hidraw node.
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline && session->gadget.Running()) {
      if (FindDevice() != nullptr) {
        session->deviceFound = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  static void TearDownTestSuite() {
    delete session;
    session = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(session->gadget.Started()) << "cannot start " << Env("QTX_E2E_GADGET");
    ASSERT_TRUE(session->deviceFound) << "hidapi never listed the gadget; see gadget.log";
  }

  // hidapi's view of the gadget, or nullptr while it is not plugged in.
  struct Enumeration {
    hid_device_info* list = nullptr;
    ~Enumeration() { hid_free_enumeration(list); }
  };
  static std::unique_ptr<Enumeration> FindDevice() {
    auto found = std::make_unique<Enumeration>();
    found->list = hid_enumerate(kVendorId, session->device.productId);
    return found->list != nullptr ? std::move(found) : nullptr;
  }

  static testing::TestableForm& Form() { return *session->form; }
  static AppState& State() { return session->form->MutableState(); }

  // Runs the window's event loop (and so its poll loop) until done() or the time is up.
  template <typename Done>
  static bool WaitFor(Done done, int timeoutMs) {
    return QTest::qWaitFor(done, timeoutMs);
  }

  // The reports recorded from index from on, once at least count have arrived (the host's
  // control transfer may finish before the gadget has written its line) and a little time has
  // passed for any stray ones.
  static Reports RecordedSince(std::size_t from, std::size_t count) {
    WaitFor([&] { return ReadRecord().size() >= from + count; }, 15000);
    QTest::qWait(150);
    const Reports all = ReadRecord();
    if (from >= all.size()) return {};
    return {all.begin() + static_cast<std::ptrdiff_t>(from), all.end()};
  }

  static void ExpectReports(const Reports& got, const Reports& expected) {
    ASSERT_EQ(got.size(), expected.size()) << "the gadget's record differs in length";
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(Hex(got[i]), Hex(expected[i])) << "report " << i;
    }
  }

  static void Click(QCheckBox* box) {
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
  }

  // Ticked and enabled states of GPS, SBAS, Galileo, BeiDou, GLONASS, as "10001".
  static std::string Ticked() {
    std::string out;
    for (const QCheckBox* box : GnssBoxes()) out += box->isChecked() ? '1' : '0';
    return out;
  }
  static std::string Enabled() {
    std::string out;
    for (const QCheckBox* box : GnssBoxes()) out += box->isEnabled() ? '1' : '0';
    return out;
  }
  static std::vector<QCheckBox*> GnssBoxes() {
    const auto& f = Form();
    return {f.GNSS_GPS, f.GNSS_SBAS, f.GNSS_Galileo, f.GNSS_BeiDou, f.GNSS_GLONASS};
  }

  // Builds the window on the real backend and runs its start-up sequence.
  static void StartWindow() {
    session->form = std::make_unique<testing::TestableForm>(session->Seams());
    Form().Form_Load();
    // The tests compare every report the gadget records; a reload by the settings watch at
    // its own time would add the load's reports to whichever test runs then.
    Form().SettingsWatch->stop();
  }

  static inline Session* session = nullptr;
};

class UsbGadget : public GadgetSuite {
 protected:
  static void SetUpTestSuite() { StartSession(kCurrent); }
};

TEST_F(UsbGadget, HidapiSeesAUsbDeviceWithTheGadgetsIdentity) {
  const auto found = FindDevice();
  ASSERT_NE(found, nullptr);
  const hid_device_info& info = *found->list;
  EXPECT_EQ(found->list->next, nullptr) << "one interface only";
  EXPECT_EQ(info.release_number, kCurrent.release);
  EXPECT_EQ(info.bus_type, HID_API_BUS_USB);
  EXPECT_EQ(info.usage_page, 0xFF00);
  EXPECT_EQ(info.usage, 0x01);
  EXPECT_EQ(std::wstring(info.serial_number ? info.serial_number : L""), L"QTX8E2E0042");
  EXPECT_EQ(std::wstring(info.manufacturer_string ? info.manufacturer_string : L""), L"QTX Clocks");
  EXPECT_EQ(std::wstring(info.product_string ? info.product_string : L""), L"QTX-7308 GPSDO");
}

TEST_F(UsbGadget, StartUpFindsOpensAndLoadsTheDevice) {
  const std::size_t before = ReadRecord().size();
  StartWindow();

  EXPECT_EQ(State().DeviceOpen, kSet);
  EXPECT_EQ(State().SettingsLoaded, kSet);
  EXPECT_EQ(State().DeviceAttributes.VendorID, kVendorId);
  EXPECT_EQ(State().DeviceAttributes.ProductID, kCurrent.productId);
  EXPECT_EQ(State().DeviceAttributes.VersionNumber, kCurrent.release);
  EXPECT_EQ(State().Capabilities.InputReportLength, 65);
  EXPECT_EQ(State().Capabilities.FeatureReportLength, 65);
  EXPECT_EQ(State().Capabilities.UsagePage, 0xFF00);

  // Firmware 1.08 switches the three navigation messages on at one in ten.
  ExpectReports(RecordedSince(before, 3), testing::NavigationRateCommands(10));
  EXPECT_TRUE(session->messages.Boxes().empty());
}

TEST_F(UsbGadget, WindowShowsTheIdentityAndOpensTheFirmwareGates) {
  auto& f = Form();
  EXPECT_EQ(f.lblManuf->text().toStdString(), " QTX Clocks");
  EXPECT_EQ(f.lblProduct->text().toStdString(), " QTX-7308 GPSDO");
  EXPECT_EQ(f.lblVersion->text().toStdString(), " 1.08");
  EXPECT_EQ(State().FirmwareText, "1.08");
  EXPECT_EQ(f.lblSerialNumber->text().toStdString(), " QTX8E2E0042");
  ASSERT_EQ(f.SerNo->count(), 1);
  EXPECT_EQ(f.SerNo->itemText(0).toStdString(), "QTX8E2E0042");

  // The device's own settings, read back with a get-feature.
  EXPECT_EQ(f.Out1Freq->text().toStdString(), "10000000");
  EXPECT_EQ(f.Out2Freq->text().toStdString(), "10000000");
  EXPECT_TRUE(f.OUT1EN->isChecked());
  EXPECT_FALSE(f.FLL->isChecked());
  EXPECT_EQ(Ticked(), "11101");
  EXPECT_EQ(f.dynmodel->currentText().toStdString(), "Stationary");
  EXPECT_EQ(State().AntennaCurrent, 12);

  // What the release number opens: low power from 1.3, GNSS and model from 1.7, NMEA from 1.8.
  EXPECT_TRUE(f.Out1power->isEnabled());
  EXPECT_TRUE(f.Out2power->isEnabled());
  EXPECT_TRUE(f.GNSS_GPS->isEnabled());
  EXPECT_TRUE(f.dynmodel->isEnabled());
  EXPECT_TRUE(f.NMEA->isEnabled());
  EXPECT_TRUE(f.Factory->isEnabled());
}

TEST_F(UsbGadget, InputReportsBringTheReceiversFixTimeAndPosition) {
  auto& f = Form();
  const QString expectedPosition = PositionText(kLatitude, kLongitude, kHeightMsl, QLocale());
  const bool fixShown = WaitFor(
      [&] {
        return f.Status->text() == QString::fromUtf8(texts::kStatusSignalOk) &&
               f.GPSposition->text() == expectedPosition && State().SatCount > 0;
      },
      30000);
  EXPECT_TRUE(fixShown) << "Status '" << f.Status->text().toStdString() << "', position '"
                        << f.GPSposition->text().toStdString() << "', satellites "
                        << State().SatCount;
  EXPECT_EQ(State().StatusFlags, 0x05);
  ASSERT_TRUE(State().Latitude.has_value());
  EXPECT_NEAR(*State().Latitude, kLatitude, 1e-7);
  EXPECT_NEAR(*State().Longitude, kLongitude, 1e-7);
  EXPECT_EQ(State().PositionShown, kSet);
  EXPECT_EQ(f.Timer->interval(), 10);

  // The UTC label follows the receiver's clock, which was set from this machine's at start.
  const QString year = QStringLiteral(" %1.").arg(QDate::currentDate().year());
  EXPECT_TRUE(WaitFor([&] { return f.UTC->text().startsWith(year); }, 15000))
      << "UTC '" << f.UTC->text().toStdString() << "'";
  const QString first = f.UTC->text();
  EXPECT_TRUE(WaitFor([&] { return f.UTC->text() != first; }, 15000)) << "the time stands still";
  // A read takes every report queued since the last one, so a fast guest needs few reads.
  EXPECT_TRUE(WaitFor([&] { return session->hid.readsWithData > 10; }, 10000))
      << "reads with data " << session->hid.readsWithData;
}

TEST_F(UsbGadget, TypedFrequencyReachesTheDevice) {
  auto& f = Form();
  const std::size_t before = ReadRecord().size();
  f.Out1Freq->setText(QStringLiteral("12345678.125"));
  QTest::mouseClick(f.FindFreq, Qt::LeftButton);
  ExpectReports(RecordedSince(before, 1),
                {Report({0x00, 0x06, 0x00, 0x00, 0x00, 0x20, 0x4E, 0x61, 0xBC, 0x00})});
}

TEST_F(UsbGadget, TickingFllReachesTheDevice) {
  auto& f = Form();
  const std::size_t before = ReadRecord().size();
  Click(f.FLL);
  EXPECT_TRUE(f.FLL->isChecked());
  ExpectReports(RecordedSince(before, 1), {Command(0x0B, 0x01)});
}

TEST_F(UsbGadget, ReloadShowsWhatTheDeviceTook) {
  auto& f = Form();
  const std::size_t before = ReadRecord().size();
  f.Out1Freq->setText(QString());
  Form().LoadDeviceSettings();
  EXPECT_EQ(f.Out1Freq->text().toStdString(), "12345678.125");
  EXPECT_TRUE(f.FLL->isChecked());
  EXPECT_EQ(State().SettingsLoaded, kSet);
  ExpectReports(RecordedSince(before, 3), testing::NavigationRateCommands(10));
}

TEST_F(UsbGadget, GnssRulesWithOnlyGpsTickedThenGlonass) {
  auto& f = Form();
  std::size_t before = ReadRecord().size();
  Click(f.GNSS_GLONASS);
  Click(f.GNSS_SBAS);
  Click(f.GNSS_Galileo);
  ExpectReports(RecordedSince(before, 3),
                {Command(0x03, 0x07), Command(0x03, 0x05), Command(0x03, 0x01)});
  EXPECT_EQ(Ticked(), "10000");
  EXPECT_EQ(Enabled(), "11111");

  before = ReadRecord().size();
  Click(f.GNSS_GLONASS);
  ExpectReports(RecordedSince(before, 1), {Command(0x03, 0x41)});
  EXPECT_EQ(Ticked(), "10001");
  EXPECT_EQ(Enabled(), "11101");
  EXPECT_EQ(State().GnssMask, 0x41);
}

TEST_F(UsbGadget, FactoryResetSendsItsSequence) {
  auto& f = Form();
  const std::size_t before = ReadRecord().size();
  QTest::mouseClick(f.Factory, Qt::LeftButton);

  const Bytes out1TenMhz = Report({0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x80, 0x96, 0x98, 0x00});
  const Bytes out2TenMhz = Report({0x00, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x80, 0x96, 0x98, 0x00});
  // From FLL on and GPS with GLONASS: clearing FLL sends first; SBAS and Galileo come back.
  const Reports expected = Join({{Command(0x0B, 0), Command(0x0D, 0), Command(0x0E, 0),
                                  out1TenMhz, out2TenMhz, Command(0x0B, 0), Command(0x0C, 0)},
                                 testing::NavigationRateCommands(10),
                                 {Command(0x0F, 0)},
                                 testing::NavigationRateCommands(10),
                                 {Command(0x03, 0x43), Command(0x03, 0x47), Command(0x03, 0x47),
                                  Command(0x04, 0x02)}});
  ExpectReports(RecordedSince(before, expected.size()), expected);

  EXPECT_EQ(f.Out1Freq->text().toStdString(), "10000000");
  EXPECT_EQ(f.Out2Freq->text().toStdString(), "10000000");
  EXPECT_FALSE(f.FLL->isChecked());
  EXPECT_EQ(Ticked(), "11101");
  EXPECT_FALSE(f.GNSS_BeiDou->isEnabled());
  EXPECT_EQ(f.dynmodel->currentIndex(), 0);
}

TEST_F(UsbGadget, UnplugClosesTheHandlesAndSearches) {
  auto& f = Form();
  const std::size_t before = ReadRecord().size();
  const std::size_t failedBefore = session->hid.failedReads;
  ASSERT_FALSE(session->udc.empty());
  ASSERT_TRUE(WriteUdc(""));

  EXPECT_TRUE(WaitFor([&] { return State().DeviceOpen == kClear; }, 10000));
  EXPECT_GT(session->hid.failedReads, failedBefore) << "the window's read should have failed";
  EXPECT_EQ(State().DeviceHandle, kClosedHandle);
  EXPECT_EQ(State().OverlappedHandle, kClosedHandle);
  EXPECT_EQ(State().SettingsLoaded, kClear);
  EXPECT_EQ(f.Timer->interval(), 100);
  QTest::qWait(500);  // a few searches find nothing
  EXPECT_EQ(State().DeviceOpen, kClear);
  EXPECT_FALSE(f.Factory->isEnabled());
  EXPECT_EQ(FindDevice(), nullptr);
  EXPECT_EQ(ReadRecord().size(), before) << "nothing reaches an unplugged device";
}

TEST_F(UsbGadget, PluggingInAgainReloadsWithoutUserAction) {
  auto& f = Form();
  const std::size_t before = ReadRecord().size();
  ASSERT_TRUE(WriteUdc(session->udc));

  EXPECT_TRUE(WaitFor([&] { return State().SettingsLoaded == kSet; }, 20000));
  EXPECT_EQ(State().DeviceOpen, kSet);
  ExpectReports(RecordedSince(before, 3), testing::NavigationRateCommands(10));
  EXPECT_EQ(f.lblVersion->text().toStdString(), " 1.08");
  EXPECT_TRUE(f.Factory->isEnabled());
  // The device powered up again: the receiver finds its fix anew and the reports flow.
  const std::size_t reads = session->hid.readsWithData;
  EXPECT_TRUE(WaitFor([&] { return session->hid.readsWithData > reads + 5; }, 10000));
  EXPECT_TRUE(WaitFor([&] { return f.Status->text() == QString::fromUtf8(texts::kStatusSignalOk); },
                      20000))
      << "Status '" << f.Status->text().toStdString() << "'";
}

TEST_F(UsbGadget, ReadsNeverHoldTheWindowLong) {
  const TimedHid& hid = session->hid;
  // A read takes every report queued since the last one, so how many reads the earlier tests
  // made depends on how fast the guest ran: let the window read on until the sample is large.
  EXPECT_TRUE(WaitFor([&] { return hid.reads > 100; }, 10000));
  std::printf("reads %zu (with data %zu, failed %zu), longest %.1f ms, over %.0f ms: %zu\n",
              hid.reads, hid.readsWithData, hid.failedReads, hid.longestReadMs, kReadWaitMs + 5.0,
              hid.readsOverWait);
  EXPECT_GT(hid.reads, 100u);
  EXPECT_LT(hid.longestReadMs, kReadWaitMs + kReadSlackMs);
}

TEST_F(UsbGadget, CommandLineSetSendsTheWindowsBytesAndReadsThemBack) {
  ASSERT_FALSE(Env("QTX_E2E_CTL").empty()) << "QTX_E2E_CTL names no program";
  auto& f = Form();
  const Bytes expected = Report({0x00, 0x06, 0x00, 0x00, 0x00, 0x80, 0x80, 0x96, 0x98, 0x00});
  std::size_t before = ReadRecord().size();
  f.Out1Freq->setText(QStringLiteral("10000000.5"));
  QTest::mouseClick(f.FindFreq, Qt::LeftButton);
  const Reports window = RecordedSince(before, 1);
  ExpectReports(window, {expected});

  // The same change from the command line, through hidapi and hidraw, while the window is open.
  before = ReadRecord().size();
  const CtlRun run = RunCtl({"set", "--serial", kCurrent.serial, "out1=10000000.5"});
  EXPECT_EQ(run.exitCode, 0) << "see ctl.log";
  const Reports ctl = RecordedSince(before, 1);
  ExpectReports(ctl, window);
}

TEST_F(UsbGadget, CommandLineListAndStatusOnTheRealBackend) {
  const CtlRun list = RunCtl({"list", "--json"});
  ASSERT_EQ(list.exitCode, 0) << "see ctl.log";
  EXPECT_NE(list.out.find(std::string("\"serial\":\"") + kCurrent.serial + "\""), std::string::npos)
      << list.out;
  EXPECT_NE(list.out.find("\"path\":\"/dev/hidraw"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("\"accessible\":true"), std::string::npos) << list.out;

  // The window has the navigation messages on: status asks, reads an epoch and leaves them on.
  const std::size_t before = ReadRecord().size();
  const CtlRun status = RunCtl({"status", "--json"});
  ASSERT_EQ(status.exitCode, 0) << "see ctl.log";
  char lat[32];
  std::snprintf(lat, sizeof lat, "\"lat_deg\":%.7f", kLatitude);
  EXPECT_NE(status.out.find(lat), std::string::npos) << status.out;
  ExpectReports(RecordedSince(before, 1),
                {Report({0x00, 0x08, 0x06, 0x01, 0x02, 0x00, 0x01, 0x07})});
}

TEST_F(UsbGadget, ShutDownSwitchesTheMessagesOffAndCloses) {
  const std::size_t before = ReadRecord().size();
  int cancel = 0;
  Form().Form_Unload(cancel);
  EXPECT_EQ(cancel, 0);
  ExpectReports(RecordedSince(before, 3), testing::NavigationRateCommands(0));
  EXPECT_EQ(State().DeviceHandle, kClosedHandle);
  EXPECT_EQ(State().OverlappedHandle, kClosedHandle);
  EXPECT_FALSE(Form().Timer->isActive());
  session->form.reset();
  EXPECT_TRUE(session->gadget.Running()) << "the gadget should outlive the window";
}

class UsbGadgetEarlyFirmware : public GadgetSuite {
 protected:
  static void SetUpTestSuite() { StartSession(kEarly); }
};

TEST_F(UsbGadgetEarlyFirmware, ReleaseNumberOneZeroTwoKeepsTheLaterGatesShut) {
  const std::size_t before = ReadRecord().size();
  StartWindow();
  ASSERT_EQ(State().SettingsLoaded, kSet);
  EXPECT_EQ(State().DeviceAttributes.ProductID, kEarly.productId);
  EXPECT_EQ(State().DeviceAttributes.VersionNumber, kEarly.release);

  // Up to firmware 1.2 the receiver is asked for every solution.
  ExpectReports(RecordedSince(before, 3), testing::NavigationRateCommands(1));

  auto& f = Form();
  EXPECT_EQ(f.lblVersion->text().toStdString(), " 1.02");
  EXPECT_EQ(f.lblProduct->text().toStdString(), " QTX-7310 GPSDO");
  EXPECT_EQ(f.lblSerialNumber->text().toStdString(), " QTX10E2E007");
  EXPECT_TRUE(f.Out1Freq->isEnabled());
  EXPECT_TRUE(f.FLL->isEnabled());
  EXPECT_FALSE(f.Out1power->isEnabled()) << "low power needs firmware 1.3";
  EXPECT_FALSE(f.GNSS_GPS->isEnabled()) << "GNSS selection needs firmware 1.7";
  EXPECT_FALSE(f.dynmodel->isEnabled());
  EXPECT_EQ(f.dynmodel->count(), 0);
  EXPECT_FALSE(f.NMEA->isEnabled());
  // The single-output model has no OUT2 controls and no 1PPS.
  EXPECT_FALSE(f.Out2Freq->isEnabled());
  EXPECT_FALSE(f.FindFreq2->isEnabled());
  EXPECT_FALSE(f.PPS->isEnabled());
}

TEST_F(UsbGadgetEarlyFirmware, SingleOutputSendsTheFrequencyToBothOutputs) {
  auto& f = Form();
  const std::size_t before = ReadRecord().size();
  f.Out1Freq->setText(QStringLiteral("12345678.125"));
  QTest::mouseClick(f.FindFreq, Qt::LeftButton);
  ExpectReports(RecordedSince(before, 2),
                {Report({0x00, 0x06, 0x00, 0x00, 0x00, 0x20, 0x4E, 0x61, 0xBC, 0x00}),
                 Report({0x00, 0x0A, 0x00, 0x00, 0x00, 0x20, 0x4E, 0x61, 0xBC, 0x00})});
}

TEST_F(UsbGadgetEarlyFirmware, ShutDownSwitchesTheMessagesOff) {
  const std::size_t before = ReadRecord().size();
  int cancel = 0;
  Form().Form_Unload(cancel);
  ExpectReports(RecordedSince(before, 3), testing::NavigationRateCommands(0));
  EXPECT_EQ(State().DeviceHandle, kClosedHandle);
  session->form.reset();
}

}  // namespace
}  // namespace qtx::e2e
