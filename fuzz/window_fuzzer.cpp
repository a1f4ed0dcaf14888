// Drives the whole window, offscreen, on a platform whose every answer comes from the fuzz input:
// the interfaces present, opens, IDs and release, strings, report lengths, the configuration
// report, every read and every failure, with ticks and clicks interleaved. Checks that nothing
// crashes, that every handle opened is closed exactly once, that the clock is never asked to be
// set without a click on the time, and that every address opened is the maker's site, a map
// search or the diagnostics page with only percent-encoded values.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frmMain.h"
#include "fuzz_check.h"
#include "platform.h"
#include "recording_fakes.h"
#include "window_texts.h"
#include "config/message_boxes.h"
#include "device/device_family.h"
#include "device/hid_platform.h"
#include "device/sleeper.h"
#include "diag/diagnostics_address.h"
#include "diag/map_link.h"
#include "diag/url_opener.h"
#include "gnss/system_clock.h"

namespace {

using qtx::Handle;

// The fuzz input, read front to back; past its end every value is 0.
class Input {
 public:
  explicit Input(std::span<const uint8_t> data) : data_(data) {}
  bool Empty() const { return at_ >= data_.size(); }
  uint8_t Byte() { return at_ < data_.size() ? data_[at_++] : 0; }
  bool OneIn(uint8_t n) { return Byte() % n == 0; }
  uint16_t U16() { return static_cast<uint16_t>(Byte() | (Byte() << 8)); }
  void Fill(std::span<uint8_t> out) {
    for (uint8_t& b : out) b = Byte();
  }

 private:
  std::span<const uint8_t> data_;
  std::size_t at_ = 0;
};

// Every answer from the input; handles are counted so that each close can be checked.
class FuzzedHid final : public qtx::HidPlatform {
 public:
  explicit FuzzedHid(Input& in) : in_(in) {}

  std::vector<std::string> PresentInterfaces() override {
    std::vector<std::string> paths;
    const int count = in_.Byte() % 4;
    for (int i = 0; i < count; ++i) paths.push_back("/dev/hidraw" + std::to_string(in_.Byte() % 4));
    return paths;
  }

  Handle Open(const std::string& path, bool) override {
    if (path.empty() || in_.OneIn(8)) return qtx::kClosedHandle;
    const Handle handle = next_++;
    open_.insert(handle);
    ++opened_;
    return handle;
  }

  bool GetAttributes(Handle h, qtx::HidAttributes& a) override {
    if (!Answers(h)) return false;
    const uint8_t kind = in_.Byte();
    a.VendorID = kind % 4 == 0 ? in_.U16() : qtx::family::kVendorId;
    a.ProductID = kind % 4 == 0 ? in_.U16() : qtx::family::kProductIds[in_.Byte() % 3];
    // Mostly firmware 1.x, where the gates lie; sometimes any release.
    a.VersionNumber = (kind & 4) != 0 ? in_.U16() : static_cast<uint16_t>(0x0100 | (in_.Byte() % 0x20));
    return true;
  }

  bool GetSerialNumberString(Handle h, std::span<uint8_t> b) override { return String(h, b); }
  bool GetManufacturerString(Handle h, std::span<uint8_t> b) override { return String(h, b); }
  bool GetProductString(Handle h, std::span<uint8_t> b) override { return String(h, b); }

  bool GetCapabilities(Handle h, qtx::HidCapabilities& c) override {
    if (!Answers(h)) return false;
    c.InputReportLength = Length();
    c.FeatureReportLength = Length();
    return true;
  }

  bool GetFeature(Handle h, std::span<uint8_t> b) override {
    if (!Answers(h)) return false;
    in_.Fill(b);
    return true;
  }

  bool SetFeature(Handle h, std::span<const uint8_t>) override { return Answers(h); }

  bool Read(Handle h, std::span<uint8_t> b, uint32_t& n) override {
    n = 0;
    if (!Answers(h)) return false;
    const std::size_t count = std::min<std::size_t>(in_.U16() % 1400, b.size());
    in_.Fill(b.first(count));
    n = static_cast<uint32_t>(count);
    // Now and then a backend that claims more than it wrote.
    if (in_.OneIn(32)) n = static_cast<uint32_t>(b.size() + in_.Byte());
    return true;
  }

  bool ReadQueued(Handle h, std::span<uint8_t> b, uint32_t& n) override { return Read(h, b, n); }

  bool Close(Handle h) override {
    FUZZ_CHECK(open_.erase(h) == 1);  // opened, and not closed before
    return true;
  }

  bool AllClosed() const { return open_.empty(); }

 private:
  // A query on a handle that is open, unless the input makes it fail.
  bool Answers(Handle h) { return open_.count(h) == 1 && !in_.OneIn(16); }

  bool String(Handle h, std::span<uint8_t> b) {
    if (!Answers(h)) return false;
    in_.Fill(b.first(std::min<std::size_t>(in_.Byte(), b.size())));
    return true;
  }

  uint16_t Length() {
    switch (in_.Byte() % 4) {
      case 0: return in_.U16();
      case 1: return static_cast<uint16_t>(in_.Byte() % 70);
      default: return 65;
    }
  }

  Input& in_;
  Handle next_ = 3;
  std::set<Handle> open_;
  std::size_t opened_ = 0;
};

// The clock may be asked only after a click on the time, and again after a refusal only after
// another click.
class GuardedClock final : public qtx::SystemClock {
 public:
  explicit GuardedClock(Input& in) : in_(in) {}
  void Clicked() { armed_ = true; }
  void Withdrawn() { armed_ = false; }

  void SetSystemTime(const qtx::SystemTime&, bool, Answered answered) override {
    FUZZ_CHECK(armed_);
    const bool set = !in_.OneIn(3);
    if (!set) armed_ = false;
    answered({set ? qtx::ClockOutcome::Set : qtx::ClockOutcome::NotAuthorized, "no"});
  }

 private:
  Input& in_;
  bool armed_ = false;
};

bool Unreserved(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

bool UpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// Unreserved characters and %XX escapes only.
bool Encoded(std::string_view value) {
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (Unreserved(value[i])) continue;
    if (value[i] != '%' || i + 2 >= value.size() + 0 || !UpperHex(value[i + 1]) ||
        !UpperHex(value[i + 2])) {
      return false;
    }
    i += 2;
  }
  return true;
}

bool Coordinate(std::string_view text) {
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  return !text.empty() && std::all_of(text.begin(), text.end(),
                                      [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

bool KnownAddress(std::string_view address) {
  const std::string site = qtx::family::kMakerSite;
  if (address == site) return true;
  const std::string map = std::string(qtx::family::kMapServiceHost) + qtx::kMapSearchPath;
  if (address.substr(0, map.size()) == map) {
    const std::string_view query = address.substr(map.size());
    const std::size_t comma = query.find(',');
    return comma != std::string_view::npos && Coordinate(query.substr(0, comma)) &&
           Coordinate(query.substr(comma + 1));
  }
  const std::string diagnostics = site + qtx::kDiagnosticsPath;
  if (address.substr(0, diagnostics.size()) != diagnostics) return false;
  static const std::set<std::string, std::less<>> kKeys = {
      "sn",  "lat",   "lon", "alt", "fw", "sat",  "cno",      "f1out", "f2out",
      "flags", "fll", "tcxo", "os", "gnss", "dynmodel", "Iant", "nmea"};
  std::string_view rest = address.substr(diagnostics.size());
  std::size_t amp = rest.find('&');
  if (!Encoded(rest.substr(0, amp))) return false;  // the program's version
  while (amp != std::string_view::npos) {
    rest = rest.substr(amp + 1);
    amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    const std::size_t eq = pair.find('=');
    if (eq == std::string_view::npos || kKeys.count(pair.substr(0, eq)) == 0 ||
        !Encoded(pair.substr(eq + 1))) {
      return false;
    }
  }
  return true;
}

class CheckedBrowser final : public qtx::UrlOpener {
 public:
  explicit CheckedBrowser(Input& in) : in_(in) {}
  bool Open(const std::string& address) override {
    FUZZ_CHECK(KnownAddress(address));
    return !in_.OneIn(4);
  }

 private:
  Input& in_;
};

// Answers every box at once; a clock refusal withdraws the request the click made.
class FuzzedBoxes final : public qtx::MessageBoxes {
 public:
  FuzzedBoxes(Input& in, GuardedClock& clock) : in_(in), clock_(clock) {}
  void ShowInformation(QWidget*, const QString& title, const QString&) override { Seen(title); }
  bool Confirm(QWidget*, const QString&, const QString&, const QString&) override {
    return !in_.OneIn(3);
  }
  void ShowAddress(QWidget*, const QString&, const QString&, const QString& address) override {
    FUZZ_CHECK(KnownAddress(address.toStdString()));
  }
  void ShowNotice(QWidget*, const QString& title, const QString&) override { Seen(title); }

 private:
  void Seen(const QString& title) {
    if (title == QString::fromUtf8(qtx::texts::kClockRefusedTitle)) clock_.Withdrawn();
  }

  Input& in_;
  GuardedClock& clock_;
};

class NoSleep final : public qtx::Sleeper {
 public:
  void Sleep(int) override {}
};

// The window with the event handlers the input chooses from.
class FuzzForm final : public qtx::frmMain {
 public:
  using frmMain::frmMain;
};

void Act(FuzzForm& w, Input& in, GuardedClock& clock) {
  const std::vector<QCheckBox*> boxes = {w.OUT1EN,      w.FLL,          w.PPS,
                                         w.NMEA,        w.Out1power,    w.Out2power,
                                         w.GNSS_GPS,    w.GNSS_SBAS,    w.GNSS_Galileo,
                                         w.GNSS_BeiDou, w.GNSS_GLONASS};
  switch (in.Byte() % 16) {
    case 0: case 1: case 2: case 3: case 4: case 5:
      w.Timer_Timer();
      break;
    case 6:
      clock.Clicked();
      (in.OneIn(2) ? w.UTC_Click() : w.Label13_Click());
      break;
    case 7:
      (in.OneIn(2) ? w.GPSposition_Click() : w.Label12_Click());
      break;
    case 8:
      w.Image1_Click();
      break;
    case 9:
      w.Diagnostics->click();
      break;
    case 10:
      w.Factory->click();
      break;
    case 11:
      boxes[in.Byte() % boxes.size()]->click();
      break;
    case 12: {
      std::string text(in.Byte() % 20, '\0');
      for (char& c : text) c = static_cast<char>(in.Byte());
      QLineEdit* box = in.OneIn(2) ? w.Out1Freq : w.Out2Freq;
      box->setText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
      (box == w.Out1Freq ? w.FindFreq_Click() : w.FindFreq2_Click());
      break;
    }
    case 13:
      if (w.SerNo->count() > 0) w.SerNo->setCurrentIndex(in.Byte() % w.SerNo->count());
      break;
    case 14:
      if (w.dynmodel->count() > 0) w.dynmodel->setCurrentIndex(in.Byte() % w.dynmodel->count());
      break;
    default:
      QCoreApplication::processEvents();
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Input in(std::span<const uint8_t>(data, size));
  FuzzedHid hid(in);
  NoSleep sleeper;
  GuardedClock clock(in);
  CheckedBrowser browser(in);
  qtx::sim::FixedOsVersionSource os;
  FuzzedBoxes boxes(in, clock);
  {
    FuzzForm window(qtx::Platform{&hid, &sleeper, &clock, &browser, &os, &boxes, nullptr});
    window.Form_Load();
    window.Timer->stop();  // ticks come from the input alone
    for (int step = 0; step < 300 && !in.Empty(); ++step) {
      Act(window, in, clock);
      window.Timer->stop();
    }
    window.close();
  }
  FUZZ_CHECK(hid.AllClosed());
  return 0;
}
