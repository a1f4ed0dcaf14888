// The simulated family's state file.
#include "simulation_state.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace qtx::sim {

namespace {

// SimulationStateText writes this number and ParseSimulationState demands it, so raising it makes
// every existing file unreadable until Reset removes it; nothing converts an older file.
constexpr int kFormat = 1;

// Reads errno, so call it straight after the failing call, before any cleanup such as unlink can
// overwrite the value.
std::string SystemError(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

// Holds the exclusive lock on PATH.lock for its lifetime.
class StateLock {
 public:
  explicit StateLock(const std::string& path) {
    // The lock sits on a file of its own because Update replaces the state file by rename: a lock
    // on the state file would stay with the replaced one, and the next process would lock a
    // different file. O_CLOEXEC keeps a started program from inheriting the descriptor and with it
    // the lock; O_NOFOLLOW makes the open fail on a symbolic link.
    fd_ = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
      // Saved before the message is built, since NoFolder needs the open's own error and building
      // strings may change errno.
      errorNumber_ = errno;
      error_ = SystemError("cannot create", path + ".lock");
      return;
    }
    // A signal can interrupt the wait for another holder; only then is it retried. After any other
    // failure errorNumber_ stays 0, so NoFolder is false and the caller reports the error.
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        error_ = SystemError("cannot lock", path + ".lock");
        return;
      }
    }
    locked_ = true;
  }
  ~StateLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  StateLock(const StateLock&) = delete;
  StateLock& operator=(const StateLock&) = delete;
  bool Locked() const { return locked_; }
  // The lock's folder does not exist: so neither does a state.
  bool NoFolder() const { return errorNumber_ == ENOENT; }
  const std::string& Error() const { return error_; }

 private:
  int fd_ = -1;
  int errorNumber_ = 0;
  bool locked_ = false;
  std::string error_;
};

QJsonArray Words(const FrequencyWords& words) {
  return QJsonArray{static_cast<qint64>(words.fraction), static_cast<qint64>(words.integer)};
}

// Takes exactly two whole numbers, fraction first. The defaults -1 and INT64_MIN lie outside the
// accepted ranges, so a value such as 1.5, which toInteger cannot convert, is refused by the same
// test as 4294967296 for the fraction.
std::optional<FrequencyWords> WordsFrom(const QJsonValue& value) {
  const QJsonArray array = value.toArray();
  if (array.size() != 2 || !array[0].isDouble() || !array[1].isDouble()) return std::nullopt;
  const qint64 fraction = array[0].toInteger(-1);
  const qint64 integer = array[1].toInteger(INT64_MIN);
  if (fraction < 0 || fraction > 0xFFFFFFFFLL || integer < INT32_MIN || integer > INT32_MAX)
    return std::nullopt;
  return FrequencyWords{static_cast<uint32_t>(fraction), static_cast<int32_t>(integer)};
}

// A missing key, a string or a fractional number becomes -1 and is refused like 256; there is no
// clamping.
std::optional<uint8_t> ByteFrom(const QJsonValue& value) {
  const qint64 number = value.toInteger(-1);
  if (!value.isDouble() || number < 0 || number > 255) return std::nullopt;
  return static_cast<uint8_t>(number);
}

// The keys must match those DeviceFrom reads. A setting renamed on one side makes the whole file
// unreadable, while a renamed fault silently reads back as off.
QJsonObject DeviceObject(const SimulatedDeviceState& device) {
  const DeviceSettings& s = device.settings;
  const SimulatedFaults& f = device.faults;
  return QJsonObject{
      {QStringLiteral("plugged"), device.plugged},
      {QStringLiteral("out1"), Words(s.out1)},
      {QStringLiteral("out2"), Words(s.out2)},
      {QStringLiteral("outputs"), s.outputsEnabled},
      {QStringLiteral("pps"), s.ppsMode},
      {QStringLiteral("nmea"), s.nmeaMode},
      {QStringLiteral("fll"), s.fllMode},
      {QStringLiteral("out1_low_power"), s.out1LowPower},
      {QStringLiteral("out2_low_power"), s.out2LowPower},
      {QStringLiteral("gnss_mask"), s.gnssMask},
      {QStringLiteral("dynmodel_code"), s.dynamicModel},
      {QStringLiteral("antenna_current"), s.antennaCurrent},
      {QStringLiteral("faults"),
       QJsonObject{{QStringLiteral("reads_back_other"), f.readsBackOther},
                   {QStringLiteral("receiver_silent"), f.receiverSilent},
                   {QStringLiteral("no_fix"), f.noFix},
                   {QStringLiteral("antenna_shorted"), f.antennaShorted},
                   {QStringLiteral("signal_lost"), f.signalLost},
                   {QStringLiteral("unplug_after_reports"), f.unplugAfterReports}}},
  };
}

// Settings are strict and faults lenient: one missing or mistyped setting refuses the device, but
// a missing faults object or entry leaves that fault off.
std::optional<SimulatedDeviceState> DeviceFrom(const QJsonObject& object) {
  SimulatedDeviceState device;
  DeviceSettings& s = device.settings;
  // Leaves the field untouched and returns false unless the key holds a real JSON boolean, so 0 or
  // 1 is not accepted.
  const auto flag = [&object](const char* key, bool& field) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isBool()) return false;
    field = value.toBool();
    return true;
  };
  const std::optional<FrequencyWords> out1 = WordsFrom(object.value(QStringLiteral("out1")));
  const std::optional<FrequencyWords> out2 = WordsFrom(object.value(QStringLiteral("out2")));
  const std::optional<uint8_t> mask = ByteFrom(object.value(QStringLiteral("gnss_mask")));
  const std::optional<uint8_t> model = ByteFrom(object.value(QStringLiteral("dynmodel_code")));
  const std::optional<uint8_t> current = ByteFrom(object.value(QStringLiteral("antenna_current")));
  if (!out1 || !out2 || !mask || !model || !current) return std::nullopt;
  s.out1 = *out1;
  s.out2 = *out2;
  s.gnssMask = *mask;
  s.dynamicModel = *model;
  s.antennaCurrent = *current;
  if (!flag("plugged", device.plugged) || !flag("outputs", s.outputsEnabled) ||
      !flag("pps", s.ppsMode) || !flag("nmea", s.nmeaMode) || !flag("fll", s.fllMode) ||
      !flag("out1_low_power", s.out1LowPower) || !flag("out2_low_power", s.out2LowPower)) {
    return std::nullopt;
  }
  const QJsonObject faults = object.value(QStringLiteral("faults")).toObject();
  SimulatedFaults& f = device.faults;
  f.readsBackOther = faults.value(QStringLiteral("reads_back_other")).toBool();
  f.receiverSilent = faults.value(QStringLiteral("receiver_silent")).toBool();
  f.noFix = faults.value(QStringLiteral("no_fix")).toBool();
  f.antennaShorted = faults.value(QStringLiteral("antenna_shorted")).toBool();
  f.signalLost = faults.value(QStringLiteral("signal_lost")).toBool();
  const qint64 unplugAfter = faults.value(QStringLiteral("unplug_after_reports")).toInteger(0);
  // Only 1 to 999999 count; anything else, such as -5 or 1000000, becomes 0, which means the fault
  // is off.
  f.unplugAfterReports = unplugAfter > 0 && unplugAfter < 1'000'000 ? static_cast<int>(unplugAfter) : 0;
  return device;
}

// The caller must hold the StateLock. Taking it here would block forever under Update, because
// flock treats a second descriptor as a rival even within one process.
std::optional<SimulatedFamilyState> LoadUnlocked(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (errno == ENOENT) return SimulatedFamilyState{};
    error = SystemError("cannot read", path);
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::optional<SimulatedFamilyState> state = ParseSimulationState(text.str());
  // An existing file that is empty or damaged is an error, not an empty family, so Update stops
  // before it overwrites it.
  if (!state) error = path + " is not a simulation state of this program";
  return state;
}

}  // namespace

SimulationStateFile DefaultSimulationStateFile() {
  const QString chosen = qEnvironmentVariable("QTX_SIMULATE_STATE");
  // A chosen path is used without the private folder rules: its folder is neither made nor
  // checked.
  if (!chosen.isEmpty()) return SimulationStateFile(chosen.toStdString());
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  const std::string folder = runtime.isEmpty()
                                 ? "/tmp/qtx-gpsdo-" + std::to_string(::getuid())
                                 : runtime.toStdString() + "/qtx-gpsdo";
  return SimulationStateFile(folder + "/simulation.json", true);
}

// With create false a missing folder counts as ready; the caller then learns of it through
// StateLock::NoFolder. With create true only the last folder level is made, so its parent must
// exist.
bool SimulationStateFile::FolderReady(bool create, std::string& error) const {
  if (!privateFolder_) return true;
  const std::size_t slash = path_.rfind('/');
  if (slash == std::string::npos || slash == 0) return true;
  const std::string folder = path_.substr(0, slash);
  // An existing entry of that name passes here, whatever it is; the checks below decide whether it
  // may be used.
  if (create && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    error = SystemError("cannot create", folder);
    return false;
  }
  struct stat info {};
  // lstat looks at the entry itself, so a symbolic link fails the S_ISDIR test even when it points
  // to a proper folder.
  if (::lstat(folder.c_str(), &info) != 0) {
    if (!create && errno == ENOENT) return true;  // nothing kept yet
    error = SystemError("cannot use", folder);
    return false;
  }
  // The mask 0022 picks the write bits of group and others: mode 0755 passes, while 0775 leaves
  // 0020 and is refused.
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid() || (info.st_mode & 0022) != 0) {
    error = folder + " is not a folder of this user's alone";
    return false;
  }
  return true;
}

std::string SimulationStateText(const SimulatedFamilyState& state) {
  QJsonObject devices;
  for (const auto& [serial, device] : state) {
    devices.insert(QString::fromStdString(serial), DeviceObject(device));
  }
  const QJsonObject root{{QStringLiteral("format"), kFormat},
                         {QStringLiteral("devices"), devices}};
  return QJsonDocument(root).toJson(QJsonDocument::Indented).toStdString();
}

// All or nothing: one device that DeviceFrom refuses discards the whole family. A missing format
// reads as 0 and is refused, but missing devices give an empty family.
std::optional<SimulatedFamilyState> ParseSimulationState(const std::string& text) {
  QJsonParseError parseError{};
  const QJsonDocument document =
      QJsonDocument::fromJson(QByteArray::fromStdString(text), &parseError);
  if (parseError.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  const QJsonObject root = document.object();
  if (root.value(QStringLiteral("format")).toInt() != kFormat) return std::nullopt;
  SimulatedFamilyState state;
  const QJsonObject devices = root.value(QStringLiteral("devices")).toObject();
  for (auto it = devices.begin(); it != devices.end(); ++it) {
    std::optional<SimulatedDeviceState> device = DeviceFrom(it.value().toObject());
    if (!device) return std::nullopt;
    state.emplace(it.key().toStdString(), *device);
  }
  return state;
}

std::optional<SimulatedFamilyState> SimulationStateFile::Load(std::string& error) const {
  if (!FolderReady(false, error)) return std::nullopt;
  const StateLock lock(path_);
  if (!lock.Locked()) {
    // Reading never makes the folder, so where it is missing there is no lock to take and the
    // answer is the empty family.
    if (lock.NoFolder()) return SimulatedFamilyState{};
    error = lock.Error();
    return std::nullopt;
  }
  return LoadUnlocked(path_, error);
}

// One lock spans reading, change and rename, so concurrent updates follow one another and none is
// lost. The change function must not call Load, Update or Reset for the same path, as that would
// wait for the lock held here.
bool SimulationStateFile::Update(const std::function<void(SimulatedFamilyState&)>& change,
                                 std::string& error) const {
  // The private folder is made here; a chosen file's folder must exist.
  if (!FolderReady(true, error)) return false;
  const StateLock lock(path_);
  if (!lock.Locked()) {
    error = lock.Error();
    return false;
  }
  std::optional<SimulatedFamilyState> state = LoadUnlocked(path_, error);
  if (!state) return false;
  change(*state);
  const std::string temporary = path_ + ".new";
  {
    // Truncating discards what an interrupted run may have left. One fixed name is enough because
    // only the lock's holder writes it, and the block closes the stream before the rename.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << SimulationStateText(*state);
    // Pushes buffered bytes out now so that a full disk shows in the check below, while the old
    // state file is still in place.
    out.flush();
    if (!out) {
      error = SystemError("cannot write", temporary);
      ::unlink(temporary.c_str());
      return false;
    }
  }
  if (::rename(temporary.c_str(), path_.c_str()) != 0) {
    error = SystemError("cannot replace", path_);
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

// The lock file stays behind on purpose of the locking: were it removed, a waiting process could
// hold the deleted file while another locked a new one. An already absent state file counts as
// success.
bool SimulationStateFile::Reset(std::string& error) const {
  if (!FolderReady(false, error)) return false;
  const StateLock lock(path_);
  if (!lock.Locked()) {
    if (lock.NoFolder()) return true;
    error = lock.Error();
    return false;
  }
  if (::unlink(path_.c_str()) != 0 && errno != ENOENT) {
    error = SystemError("cannot remove", path_);
    return false;
  }
  return true;
}

}  // namespace qtx::sim
