// A long seeded run of random events against the real window on the simulated bus: devices come
// and go, every control is used, hostile receiver streams and odd report lengths arrive, and after
// every step the handles, the control enabling and the tick guard must still be right.
//   QTX_SOAK_SEED=n   another run; QTX_SOAK_STEPS=n   a longer one (its cost grows with the
//   steps alone: a million take about two minutes).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forwarding_hid_platform.h"
#include "satellite_chart_view.h"
#include "seeded_noise.h"
#include "ubx_encoder.h"
#include "device/device_family.h"
#include "support/window_fixture.h"

namespace qtx::testing {
namespace {

using Bytes = std::vector<uint8_t>;

// With neither environment variable set, each run plays the same events, so a failure can be
// repeated as it stands.
constexpr uint64_t kDefaultSeed = 7306;
constexpr int kDefaultSteps = 10000;

// An unset or empty variable gives the fallback. Other text goes through strtoull in base 10, so
// "12abc" gives 12 and "abc" gives 0.
uint64_t EnvNumber(const char* name, uint64_t fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  return std::strtoull(text, nullptr, 10);
}

// The window with its tick guard visible, so the soak can see whether a tick is running.
class SoakForm : public TestableForm {
 public:
  using TestableForm::TestableForm;
  bool TickRunning() const { return tickRunning; }
};

// The simulated bus, counted: reads and enumerations show whether a nested tick did any work.
class CountingBus final : public sim::ForwardingHidPlatform {
 public:
  // The window is given this object in place of the bus. Calls are passed on to the same simulated
  // bus that the tests inspect directly.
  explicit CountingBus(sim::SimBus& bus) : ForwardingHidPlatform(bus) {}

  int reads = 0;
  int enumerations = 0;

  std::vector<std::string> PresentInterfaces() override {
    // Counted before forwarding, so an enumeration that fails is counted as well. The same holds
    // for Read below.
    ++enumerations;
    return ForwardingHidPlatform::PresentInterfaces();
  }
  bool Read(Handle h, std::span<uint8_t> b, uint32_t& n) override {
    ++reads;
    return ForwardingHidPlatform::Read(h, b, n);
  }
};

// Reproducible choices from the seed, the same on every platform.
class Dice {
 public:
  // The seed is mixed first, so neighbouring seeds do not start from neighbouring states.
  explicit Dice(uint64_t seed) : state_(sim::Mix64(seed)) {}
  // SplitMix64: Mix64 adds the golden step itself, so the state moves by it too.
  uint64_t Next() {
    const uint64_t value = sim::Mix64(state_);
    // The unsigned sum wraps around by design. Each draw moves the state once, so adding or
    // removing a draw anywhere changes the events that follow it for a given seed.
    state_ += 0x9E3779B97F4A7C15ULL;
    return value;
  }
  // Gives 0 to n - 1. n must not be zero, as the remainder would be undefined.
  std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }
  // True for one of n outcomes: OneIn(4) holds when the draw from 0 to 3 is 0.
  bool OneIn(std::size_t n) { return Below(n) == 0; }
  uint8_t Byte() { return static_cast<uint8_t>(Next()); }
  // Returns a reference into items, so the list must not be empty and must outlive the use of the
  // result.
  template <typename T>
  const T& Pick(const std::vector<T>& items) {
    return items[Below(items.size())];
  }

 private:
  uint64_t state_;
};

// Drives one window through random events. Start builds it, RandomEvent changes the bus or the
// controls, and CheckInvariants compares the window's state with the bus afterwards. All choices
// come from the shared dice, and the window reaches the bus through counting.
class SoakTest : public WindowTest {
 protected:
  // device stays null until the unit is first added to the bus. Until then identity holds what it
  // will be added with; afterwards the device's own identity counts.
  struct Unit {
    sim::SimDevice* device = nullptr;
    sim::DeviceIdentity identity;
  };

  void SetUp() override {
    seed = EnvNumber("QTX_SOAK_SEED", kDefaultSeed);
    steps = static_cast<int>(EnvNumber("QTX_SOAK_STEPS", kDefaultSteps));
    dice = std::make_unique<Dice>(seed);
    units[0].identity = sim::DeviceIdentity::ForModel(family::kProductId7308, u"QTXSOAK1", 0x0108);
    units[1].identity = sim::DeviceIdentity::ForModel(family::kProductId7310, u"QTXSOAK2", 0x0107);
  }

  // The cast is valid once Start has run, because Start puts a SoakForm into form.
  SoakForm& Window() { return static_cast<SoakForm&>(*form); }

  void Start() {
    // The first unit is on the bus before Form_Load, so start-up has a device to find. The second
    // joins later through a plug event.
    AddUnit(0);
    Platform seams = sim.Seams();
    // Replaces just the HID access, before the window is built from these seams, so reads and
    // enumerations during start-up are counted too.
    seams.hid = &counting;
    form = std::make_unique<SoakForm>(seams);
    form->Form_Load();
    // The timer is driven by hand; a real one must not fire into the soak.
    form->Timer->stop();
  }

  void AddUnit(std::size_t i) {
    // A unit is added to the bus once. Later plug events unplug and replug that same device.
    if (units[i].device != nullptr) return;
    sim::ReceiverConfig receiver;
    // Each unit gets its own receiver seed, which still follows from the run's seed.
    receiver.seed = seed + i;
    receiver.solutionPeriodMs = 100;  // a message every second at the window's rate
    receiver.fixAfterMs = 500;
    units[i].device = &sim.bus.AddDevice(units[i].identity, receiver);
  }

  // ----- Events -----

  // Runs one event and returns its name for the trace.
  std::string RandomEvent() {
    Dice& d = *dice;
    // The bounds are cumulative, so an event's share is the gap to the bound before it: a roll of
    // 30 to 35 is a plug event, 6 in 100, and 97 to 99 falls through to the status event.
    const std::size_t roll = d.Below(100);
    if (roll < 30) return TickEvent();
    if (roll < 36) return PlugEvent();
    if (roll < 40) return ReselectEvent();
    if (roll < 50) return FrequencyEvent();
    if (roll < 62) return SwitchEvent();
    if (roll < 68) return GnssEvent();
    if (roll < 72) return ButtonEvent();
    if (roll < 76) return LabelEvent();
    if (roll < 86) return ReceiverStreamEvent();
    if (roll < 90) return ReportLengthEvent();
    if (roll < 94) return FaultEvent();
    if (roll < 97) return QueuedInsideTickEvent();
    return StatusEvent();
  }

  std::string TickEvent() {
    // The value 10 stands here three times and so comes up in 3 of 10 draws. A step of 0 runs a
    // tick without moving the time.
    static const std::vector<int64_t> kSteps = {0, 1, 5, 10, 10, 10, 20, 100, 250, 1000};
    const int64_t ms = dice->Pick(kSteps);
    // Taken before the tick, because a tick that itself loses the device goes from open to closed
    // and must not count as a failed search.
    const Flag openBefore = State().DeviceOpen;
    Tick(ms);
    // A search that found nothing leaves the no-device look.
    if (openBefore == kClear && State().DeviceOpen == kClear) searchFailed = true;
    return "tick " + std::to_string(ms);
  }

  std::string PlugEvent() {
    // 0 and 1 choose one of the units, 2 the foreign device.
    const std::size_t i = dice->Below(3);
    if (i == 2) {
      if (foreign == nullptr) {
        foreign = &sim.bus.AddForeignDevice(0x046D, 0xC31C, u"KEYBOARD");
        return "foreign device added";
      }
      if (sim.bus.IsPlugged(*foreign))
        sim.bus.Unplug(*foreign);
      else
        sim.bus.Plug(*foreign);
      return "foreign device replugged";
    }
    if (units[i].device == nullptr) {
      AddUnit(i);
      return "device " + std::to_string(i) + " added";
    }
    sim::SimDevice& device = *units[i].device;
    if (sim.bus.IsPlugged(device)) {
      sim.bus.Unplug(device);
      return "device " + std::to_string(i) + " unplugged";
    }
    sim.bus.Plug(device);
    return "device " + std::to_string(i) + " plugged";
  }

  std::string ReselectEvent() {
    QComboBox* list = form->SerNo;
    // One time in four the handler is called directly, whether or not the list is enabled or has
    // entries.
    if (dice->OneIn(4)) {
      form->SerNo_Click();
      return "SerNo handling";
    }
    // setCurrentIndex would work on a disabled list too, so this keeps to what a user could do. It
    // also keeps Below from being called with 0 for an empty list.
    if (!list->isEnabled() || list->count() == 0) return "SerNo not selectable";
    const int index = static_cast<int>(dice->Below(static_cast<std::size_t>(list->count())));
    list->setCurrentIndex(index);
    return "SerNo select " + std::to_string(index);
  }

  std::string FrequencyEvent() {
    // Mixes plain numbers with signs, exponents, separators, blanks and non-numbers. 1e400 is too
    // large for a double and 1e-400 too small, so conversion meets both ends of the range.
    static const std::vector<std::string> kTexts = {"10000000",
                                                    "1000000000",
                                                    "25000000.5",
                                                    "0.9",
                                                    "0.89",
                                                    "1600000000.999",
                                                    "1600000001",
                                                    "-5",
                                                    "1e7",
                                                    "abc",
                                                    "",
                                                    "12,5",
                                                    "1.000.000",
                                                    "99999999999999",
                                                    "10000000.0000000001",
                                                    "1e-400",
                                                    "1e400",
                                                    "   7   ",
                                                    "0"};
    QLineEdit* box = dice->OneIn(2) ? form->Out1Freq : form->Out2Freq;
    // 0 types the text, 1 calls the handler, and 2 and 3 click the Set button. A 0 drawn while the
    // box is disabled falls through to the click.
    const std::size_t how = dice->Below(4);
    if (how == 0 && box->isEnabled()) {
      // Typed, key by key, then Enter.
      box->clear();
      QTest::keyClicks(box, QString::fromStdString(dice->Pick(kTexts)));
      QTest::keyClick(box, Qt::Key_Return);
      return "typed into " + box->objectName().toStdString();
    }
    // setText also works on a disabled box, so the text can change while the window has no device.
    box->setText(QString::fromStdString(dice->Pick(kTexts)));
    QPushButton* set = box == form->Out1Freq ? form->FindFreq : form->FindFreq2;
    if (how == 1) {
      (box == form->Out1Freq ? form->FindFreq_Click() : form->FindFreq2_Click());
      return "Set handling for " + box->objectName().toStdString();
    }
    // A disabled button does not react to this click, whereas the direct handler call above runs
    // whatever the button's state.
    QTest::mouseClick(set, Qt::LeftButton);
    return "clicked " + set->objectName().toStdString();
  }

  std::string SwitchEvent() {
    const std::vector<QCheckBox*> boxes = {form->OUT1EN, form->FLL,       form->PPS,
                                           form->NMEA,   form->Out1power, form->Out2power};
    QCheckBox* box = dice->Pick(boxes);
    // Aims near the left edge at half height, where the check mark sits. A QCheckBox ignores
    // clicks beyond its mark and text, so the centre of a wide box could miss.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
    return "clicked " + box->objectName().toStdString();
  }

  std::string GnssEvent() {
    if (dice->OneIn(3)) {
      QComboBox* list = form->dynmodel;
      if (!list->isEnabled() || list->count() == 0) return "dynmodel not selectable";
      list->setCurrentIndex(static_cast<int>(dice->Below(static_cast<std::size_t>(list->count()))));
      return "dynmodel select";
    }
    const std::vector<QCheckBox*> boxes = {form->GNSS_GPS, form->GNSS_SBAS, form->GNSS_Galileo,
                                           form->GNSS_BeiDou, form->GNSS_GLONASS};
    QCheckBox* box = dice->Pick(boxes);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
    return "clicked " + box->objectName().toStdString();
  }

  std::string ButtonEvent() {
    QPushButton* button = dice->OneIn(2) ? form->Factory : form->Diagnostics;
    QTest::mouseClick(button, Qt::LeftButton);
    return "clicked " + button->objectName().toStdString();
  }

  std::string LabelEvent() {
    const std::vector<QLabel*> labels = {form->UTC, form->Label13, form->GPSposition, form->Label12,
                                         form->Image1};
    QLabel* label = dice->Pick(labels);
    QTest::mouseClick(label, Qt::LeftButton);
    return "clicked " + label->objectName().toStdString();
  }

  sim::SimDevice* RandomDevice() {
    sim::SimDevice* device = units[dice->Below(2)].device;
    // Null when the chosen unit has not been added yet or is unplugged. Callers then report an
    // event that did nothing.
    return device != nullptr && sim.bus.IsPlugged(*device) ? device : nullptr;
  }

  // Bytes a broken or hostile receiver might put on the stream.
  std::string ReceiverStreamEvent() {
    sim::SimDevice* device = RandomDevice();
    if (device == nullptr) return "no device for receiver bytes";
    Dice& d = *dice;
    Bytes bytes;
    std::string name;
    switch (d.Below(6)) {
      case 0: {
        bytes.resize(d.Below(400));
        // About one byte in eight is forced to 0xB5, the first byte of a frame, so the parser
        // keeps being led into false starts.
        for (uint8_t& b : bytes) b = d.OneIn(8) ? 0xB5 : d.Byte();
        name = "random bytes";
        break;
      }
      case 1: {
        bytes = NavFrame(d.Below(3), 8 + 12 * d.Below(45));
        // The new size is below the full size, so at least the last byte is missing, and possibly
        // the whole frame.
        bytes.resize(d.Below(bytes.size()));
        name = "truncated frame";
        break;
      }
      case 2: {
        // A header that announces far more than follows, or more than the parser holds.
        const uint16_t length =
            d.OneIn(2) ? 0x7FFF : static_cast<uint16_t>(0x8000 + d.Below(0x7F00));
        // The length goes low byte first: 0x7FFF is sent as FF 7F. The other choice lies between
        // 0x8000 and 0xFEFF, so the two fall on either side of the signed 16-bit limit.
        bytes = {0xB5,
                 0x62,
                 0x01,
                 0x35,
                 static_cast<uint8_t>(length),
                 static_cast<uint8_t>(length >> 8)};
        // At most 299 filler bytes follow, far fewer than announced, so the frame stays unfinished
        // until later bytes are taken as its content.
        bytes.resize(bytes.size() + d.Below(300), 0x11);
        name = "huge length";
        break;
      }
      case 3: {
        // Several lengths come in pairs one byte apart, such as 7 and 8 or 91 and 92, to catch a
        // read just past the end. NavFrame encodes the frame for the chosen length, so the length
        // itself is not what makes it malformed.
        static const std::vector<std::size_t> kLengths = {0,  1,  7,  8,  11, 12, 19,
                                                          20, 39, 40, 91, 92, 500};
        bytes = NavFrame(d.Below(3), d.Pick(kLengths));
        name = "NAV message of odd length";
        break;
      }
      case 4: {
        // NAV-SAT announcing up to 255 satellites, with fewer or more blocks carried.
        Bytes payload(8 + 12 * d.Below(60));
        for (uint8_t& b : payload) b = d.Byte();
        // Byte 5 is the announced satellite count, drawn apart from the size. A count of 200 may
        // come with 10 blocks, or a count of 3 with 59. The payload has at least 8 bytes, so the
        // index exists.
        payload[5] = d.Byte();
        bytes = sim::ubx::EncodeFrame(0x01, 0x35, payload);
        name = "NAV-SAT with random blocks";
        break;
      }
      default: {
        bytes = NavFrame(d.Below(3), 92);
        // The frame is 6 header bytes, 92 of payload and 2 of checksum, 100 in all. The index runs
        // from 6 to 97, so one payload bit flips while header and checksum stay as they were and
        // no longer match.
        bytes[6 + d.Below(bytes.size() - 8)] ^= 0x40;
        name = "corrupted frame";
        break;
      }
    }
    device->InjectReceiverBytes(bytes);
    return name + " (" + std::to_string(bytes.size()) + " bytes)";
  }

  // A well-formed NAV frame (PVT, CLOCK or SAT) with random content of the given length.
  Bytes NavFrame(std::size_t which, std::size_t length) {
    static constexpr std::array<uint8_t, 3> kIds = {0x07, 0x22, 0x35};
    Bytes payload(length);
    for (uint8_t& b : payload) b = dice->Byte();
    // The length test keeps the write inside the payload, as byte 11 exists from a length of 12
    // on.
    if (which == 0 && length > 11) payload[11] = 0x37;  // valid date and time, sometimes
    return sim::ubx::EncodeFrame(0x01, kIds[which % 3], payload);
  }

  std::string ReportLengthEvent() {
    static const std::vector<uint16_t> kLengths = {0, 3, 4, 13, 65, 65, 200};
    const std::size_t i = dice->Below(2);
    const uint16_t length = dice->Pick(kLengths);
    const bool feature = dice->OneIn(3);
    // Once the unit has a device, its live identity is changed. Before that the stored one is, and
    // AddUnit later passes it to the bus.
    sim::DeviceIdentity& identity =
        units[i].device ? units[i].device->Identity() : units[i].identity;
    (feature ? identity.featureReportLength : identity.inputReportLength) = length;
    return std::string(feature ? "feature" : "input") + " report length " + std::to_string(length) +
           " on device " + std::to_string(i);
  }

  std::string FaultEvent() {
    // Chosen without RandomDevice, so an unplugged device can take a fault too and still have it
    // when it is plugged in again.
    sim::SimDevice* device = units[dice->Below(2)].device;
    if (device == nullptr) return "no device for a fault";
    sim::DeviceFaults& f = device->Faults();
    const std::vector<bool*> faults = {&f.openFails,         &f.overlappedOpenFails,
                                       &f.attributesFail,    &f.serialFails,
                                       &f.manufacturerFails, &f.productFails,
                                       &f.capabilitiesFail,  &f.getFeatureFails,
                                       &f.setFeatureFails,   &f.readFails};
    // Clearing everything now and then, the enumeration fault included, lets the window open
    // devices again instead of staying stuck behind piled-up faults.
    if (dice->OneIn(4)) {
      for (bool* fault : faults) *fault = false;
      sim.bus.SetEnumerationFails(false);
      return "faults cleared";
    }
    if (dice->OneIn(10)) {
      // Sets a drawn value rather than flipping the present one, so the fault may stay as it was.
      sim.bus.SetEnumerationFails(dice->OneIn(2));
      return "enumeration fault toggled";
    }
    const std::size_t which = dice->Below(faults.size());
    *faults[which] = !*faults[which];
    return "fault " + std::to_string(which) + " toggled";
  }

  std::string StatusEvent() {
    sim::SimDevice* device = RandomDevice();
    if (device == nullptr) return "no device for a status";
    // One time in three the override is removed; otherwise the status becomes an arbitrary byte,
    // meaningful or not.
    if (dice->OneIn(3)) {
      device->SetStatusOverride(std::nullopt);
    } else {
      device->SetStatusOverride(dice->Byte());
    }
    device->SetAntennaShorted(dice->OneIn(5));
    return "status changed";
  }

  // Work that the window's event processing runs in the middle of a tick: another tick, which
  // must return at once, or a click, which may find the device gone.
  std::string QueuedInsideTickEvent() {
    const bool click = dice->OneIn(2);
    std::function<void()> action;
    if (click) {
      // Drawn now and captured by value, so the sequence of draws does not depend on when the
      // queued action runs.
      const std::size_t which = dice->Below(4);
      action = [this, which] {
        // The handlers are called directly, so they run even where a disabled control would have
        // stopped a real click.
        switch (which) {
          case 0:
            form->SerNo_Click();
            break;
          case 1:
            form->Factory_Click();
            break;
          case 2:
            form->Diagnostics_Click();
            break;
          default:
            form->FLL_Click();
            break;
        }
      };
    } else {
      action = [this] {
        // If the queued call runs outside a tick there is nothing nested to check. nestedTicks
        // therefore counts real cases, which the end of the test relies on.
        if (!Window().TickRunning()) return;
        ++nestedTicks;
        // The counters and the parser state are noted before the nested tick and compared after
        // it: equal values show that it returned without reading, searching or parsing.
        const int reads = counting.reads;
        const int enumerations = counting.enumerations;
        const int16_t parser = State().ParserState;
        form->Timer_Timer();
        EXPECT_TRUE(Window().TickRunning()) << "a nested tick ended the outer one";
        EXPECT_EQ(counting.reads, reads) << "a nested tick read the device";
        EXPECT_EQ(counting.enumerations, enumerations) << "a nested tick searched";
        EXPECT_EQ(State().ParserState, parser) << "a nested tick fed the parser";
      };
    }
    // A queued call waits for event processing instead of running here. The Tick that follows can
    // then meet it while its own work is under way.
    QMetaObject::invokeMethod(form.get(), std::move(action), Qt::QueuedConnection);
    Tick(dice->OneIn(2) ? 10 : 1000);
    return click ? "click queued into a tick" : "tick queued into a tick";
  }

  // ----- What must hold after every step -----

  void CheckInvariants() {
    const AppState& s = State();
    EXPECT_EQ(sim.bus.DoubleCloseCount(), 0u);
    EXPECT_EQ(sim.bus.InvalidCloseCount(), 0u);
    // Checked between events, when no tick is under way. A guard left set would make later ticks
    // return at once.
    EXPECT_FALSE(Window().TickRunning());
    EXPECT_GE(s.ParserState, 0);
    EXPECT_LE(s.ParserState, 8);

    // The window holds exactly the handles its state names and one for each other device it
    // reads for the history; none is left behind.
    const std::size_t held = (s.DeviceHandle != kClosedHandle ? 1u : 0u) +
                             (s.OverlappedHandle != kClosedHandle ? 1u : 0u) +
                             form->Readers().Serials().size();
    // With both device handles open and one other device read for the history, the bus must count
    // 3. A larger count means a handle was left open, a smaller one that the state names a handle
    // already closed.
    EXPECT_EQ(sim.bus.OpenHandleCount(), held);
    if (s.DeviceOpen == kClear) {
      EXPECT_EQ(s.DeviceHandle, kClosedHandle);
      EXPECT_EQ(s.OverlappedHandle, kClosedHandle);
      EXPECT_EQ(s.SettingsLoaded, kClear);
    } else {
      // Rules out a flag value that is neither kClear nor kSet. OverlappedHandle is not required
      // to be open in this branch.
      EXPECT_EQ(s.DeviceOpen, kSet);
      EXPECT_NE(s.DeviceHandle, kClosedHandle);
    }

    // The look follows the connection: a failed search disables the device controls; loaded
    // settings leave Diagnostics and Factory reset usable.
    if (searchFailed && s.DeviceOpen == kClear) {
      EXPECT_EQ(s.LastEnableState, kClear);
      for (const QWidget* control : std::vector<const QWidget*>{
               form->OUT1EN, form->FLL, form->PPS, form->Out1Freq, form->FindFreq,
               form->Diagnostics, form->Factory, form->PicSat, form->UTC, form->GPSposition}) {
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
      }
      // The soak does not show the window, so isVisible would be false whatever happened.
      // isVisibleTo tells whether the label would appear if the window were shown.
      EXPECT_FALSE(form->Status->isVisibleTo(form.get()));
    }
    if (s.SettingsLoaded == kSet) {
      EXPECT_EQ(s.LastEnableState, kSet);
      EXPECT_TRUE(form->Diagnostics->isEnabled());
      EXPECT_TRUE(form->Factory->isEnabled());
    }
    // An open device ends the no-device look, so disabled controls are expected again only after a
    // later search has failed.
    if (s.DeviceOpen == kSet) searchFailed = false;
  }

  uint64_t seed = kDefaultSeed;
  int steps = kDefaultSteps;
  std::unique_ptr<Dice> dice;
  CountingBus counting{sim.bus};
  std::array<Unit, 2> units{};
  sim::ForeignDevice* foreign = nullptr;
  // Set in TickEvent and cleared in CheckInvariants. A failed search in a tick run by
  // QueuedInsideTickEvent does not set it, which merely puts the check off to a later plain tick.
  bool searchFailed = false;
  int nestedTicks = 0;
};

TEST_F(SoakTest, RandomEventsKeepHandlesControlsAndTicksConsistent) {
  Start();
  std::deque<std::string> recent;
  int step = 0;
  // Stops after the first step with a failure, so the kept history ends with the event that caused
  // it.
  for (; step < steps && !HasFailure(); ++step) {
    SCOPED_TRACE(::testing::Message() << "QTX_SOAK_SEED=" << seed << " step " << step);
    const std::string event = RandomEvent();
    SCOPED_TRACE(event);
    // Reselection restarts the real timer; ticks come from the soak alone, in virtual time.
    form->Timer->stop();
    recent.push_back(event);
    // Keeps the last 12 events, enough to show the lead-up without letting the list grow with the
    // run.
    if (recent.size() > 12) recent.pop_front();
    CheckInvariants();
  }
  if (HasFailure()) {
    std::string history;
    for (const std::string& event : recent) history += "\n  " + event;
    // The loop has already counted on when it sees the failure: one in step 41 leaves step at 42,
    // hence the - 1.
    ADD_FAILURE() << "seed " << seed << " failed at step " << step - 1
                  << "; the last events:" << history;
  }

  // Shut-down releases whatever is still open, once.
  CloseWindow();
  EXPECT_EQ(sim.bus.OpenHandleCount(), 0u);
  EXPECT_TRUE(sim.bus.AllHandlesClosedOnce());
  // Guards against a run that passes because the window opened nothing at all.
  EXPECT_GT(sim.bus.HandlesOpened(), 0u);
  // Asked only of complete runs that are long enough. Three rolls in 100 queue work into a tick
  // and half of those queue a tick, so 1000 steps give about 15 chances.
  if (step == steps && steps >= 1000) {
    EXPECT_GT(nestedTicks, 0) << "no tick was ever queued into a running tick";
  }
}

}  // namespace
}  // namespace qtx::testing
