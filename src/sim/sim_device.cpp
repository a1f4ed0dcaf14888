// The simulated device's firmware: commands, the configuration report and the input-report stream.
#include "sim_device.h"

#include <algorithm>

#include "config_report_writer.h"
#include "base/little_endian.h"
#include "device/input_report_fields.h"

namespace qtx::sim {
namespace {

// A receiver that puts nothing out and answers nothing: a recording's stand-in until it starts.
class Silent final : public ReceiverSource {
 public:
  void PowerUp(int64_t) override {}
  std::vector<TimedFrame> AdvanceTo(int64_t) override { return {}; }
  // With no output to wait for, NextInputReportMs falls back to the idle interval, so the device
  // still sends status reports while a recording waits.
  int64_t NextOutputMs() const override { return kNeverMs; }
  std::vector<TimedFrame> HandleMessage(uint8_t, uint8_t, std::span<const uint8_t>,
                                        int64_t) override {
    return {};
  }
  bool HasFix(int64_t) const override { return false; }
};

// One object serves every device, which works because it holds no state.
ReceiverSource& SilentReceiver() {
  static Silent silent;
  return silent;
}

constexpr std::size_t kUbxHeaderBytes = 4;    // class, id, length

// Payload bytes a command needs after its code; commands the device does not know need none.
std::size_t PayloadBytes(uint8_t code) {
  switch (static_cast<Command>(code)) {
    case Command::Identify: return 0;
    case Command::Out1Frequency:
    // The two 32-bit words that ReadFrequency takes from report bytes 2 to 9.
    case Command::Out2Frequency: return 8;
    case Command::ReceiverMessage: return kUbxHeaderBytes;
    default: return 1;
  }
}

// Needs a report of at least 10 bytes; ApplyCommand has checked that before it calls.
FrequencyWords ReadFrequency(std::span<const uint8_t> report) {
  return FrequencyWords{GetU32(report, 2), static_cast<int32_t>(GetU32(report, 6))};
}

}  // namespace

SimDevice::SimDevice(DeviceIdentity identity, const SimClock& clock, ReceiverConfig receiver)
    : HidDeviceModel(std::move(identity)), clock_(clock), receiver_(receiver) {
  // Copied before PowerUp, whose SyncReceiver would otherwise push the settings' own defaults over
  // the receiver's configuration.
  settings_.gnssMask = receiver.gnssMask;
  settings_.dynamicModel = receiver.dynamicModel;
  PowerUp();
}

HidCapabilities SimDevice::Capabilities() const {
  HidCapabilities caps;
  caps.UsagePage = 0xFF00;  // vendor defined
  caps.Usage = 0x0001;
  caps.InputReportLength = Identity().inputReportLength;
  caps.OutputReportLength = 0;
  caps.FeatureReportLength = Identity().featureReportLength;
  caps.NumberLinkCollectionNodes = 1;
  caps.NumberInputValueCaps = 1;
  caps.NumberInputDataIndices = 1;
  caps.NumberFeatureValueCaps = 1;
  caps.NumberFeatureDataIndices = 1;
  return caps;
}

// Starts the receiver side afresh but leaves settings_ alone, so commands applied before an unplug
// still hold after it. With a recording set, the silent receiver stands in until
// StartRecordingForReader switches over.
void SimDevice::PowerUp() {
  const int64_t now = clock_.NowMs();
  SyncReceiver();
  recordingAwaitsReader_ = played_ != nullptr;
  source_ = recordingAwaitsReader_ ? &SilentReceiver() : &receiver_;
  source_->PowerUp(now);
  pending_.clear();
  queues_.clear();
  // Counts the intervals from now, so time spent unplugged brings no burst of overdue reports.
  lastReportMs_ = now;
}

void SimDevice::PlayFrom(std::unique_ptr<ReceiverSource> source) {
  // source_ may still point at the source just replaced, so PowerUp must follow directly to set it
  // again. A null source brings the modelled receiver back.
  played_ = std::move(source);
  PowerUp();
}

// Runs at each TakeInputReports and acts on the first after a power-up. Powering the source up at
// that moment starts the recording from its beginning, however long the device had no reader.
void SimDevice::StartRecordingForReader() {
  if (!recordingAwaitsReader_) return;
  recordingAwaitsReader_ = false;
  source_ = played_.get();
  source_->PowerUp(clock_.NowMs());
}

void SimDevice::SyncReceiver() {
  receiver_.SetGnssMask(settings_.gnssMask);
  receiver_.SetDynamicModel(settings_.dynamicModel);
}

std::vector<uint8_t> SimDevice::ConfigReport() const {
  return WriteConfigReport(settings_, Identity().releaseNumber, reportFormat_,
                           Identity().featureReportLength);
}

uint8_t SimDevice::StatusAt(int64_t ms) const {
  // A forced status wins over a recorded one, and that over the computed one. In the computed case
  // an unshorted antenna with signalLost_ set gives kStatusAntennaOk alone.
  if (statusOverride_) return *statusOverride_;
  if (const std::optional<uint8_t> recorded = source_->RecordedStatus()) return *recorded;
  return static_cast<uint8_t>((antennaShorted_ ? 0 : kStatusAntennaOk) |
                              (!signalLost_ && source_->HasFix(ms) ? kStatusSignalOk : 0));
}

std::size_t SimDevice::ReceiverBytesPerReport() const {
  const std::size_t length = Identity().inputReportLength;
  // Guards the unsigned subtraction, which would wrap to a huge count for a report shorter than
  // its header.
  return length > kReportFirstReceiverByte ? length - kReportFirstReceiverByte : 0;
}

void SimDevice::Absorb(std::vector<TimedFrame> frames) {
  for (TimedFrame& frame : frames) {
    // A device whose reports carry no receiver bytes cannot pass them on.
    if (ReceiverBytesPerReport() == 0) {
      ++receiverDropped_;
      continue;
    }
    // A frame that does not fit is dropped whole, so no half frame enters the stream. With room
    // for 10 bytes, a 12-byte frame is lost and an 8-byte one after it still goes in.
    if (pending_.size() + frame.bytes.size() > kReceiverBufferBytes) {
      ++receiverDropped_;
      continue;
    }
    if (pending_.empty()) pendingSinceMs_ = frame.atMs;
    pending_.insert(pending_.end(), frame.bytes.begin(), frame.bytes.end());
  }
}

void SimDevice::InjectReceiverBytes(std::span<const uint8_t> bytes) {
  // Puts output already due ahead of the injected bytes. The buffer limit of Absorb is not applied
  // here.
  CatchUp();
  if (bytes.empty() || ReceiverBytesPerReport() == 0) return;
  if (pending_.empty()) pendingSinceMs_ = clock_.NowMs();
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
}

int64_t SimDevice::NextInputReportMs() const {
  if (Identity().inputReportLength == 0) return kNeverMs;
  // Data reports keep their spacing, but none goes out before its bytes existed: with the last
  // report at 100, an interval of 10 and bytes since 150, the next is due at 150, not 110.
  if (!pending_.empty()) return std::max(lastReportMs_ + kDataReportIntervalMs, pendingSinceMs_);
  const int64_t idle = lastReportMs_ + kIdleReportIntervalMs;
  const int64_t output = source_->NextOutputMs();
  if (output == kNeverMs) return idle;
  return std::min(idle, std::max(lastReportMs_ + kDataReportIntervalMs, output));
}

// Replays the time since the last call report by report, each at its own due time, so a long gap
// gives the same reports as frequent calls. It ends because SendReport moves lastReportMs_ up to
// the due time, which pushes the next one later.
void SimDevice::CatchUp() {
  const int64_t now = clock_.NowMs();
  SyncReceiver();
  for (;;) {
    const int64_t due = NextInputReportMs();
    if (due > now) {
      // The receiver's output up to now may make a report due that is not yet sent.
      Absorb(source_->AdvanceTo(now));
      if (NextInputReportMs() > now) return;
      continue;
    }
    // The source advances before the report is built, so output from that very moment can still
    // travel in it.
    Absorb(source_->AdvanceTo(due));
    SendReport(due);
  }
}

void SimDevice::SendReport(int64_t atMs) {
  lastReportMs_ = atMs;
  const std::size_t length = Identity().inputReportLength;
  // With 150 bytes pending and room for 60, three reports carry 60, 60 and 30, the last filled up
  // with kReceiverIdleFiller. A report without receiver bytes keeps zeros there.
  const std::size_t carried = std::min(pending_.size(), ReceiverBytesPerReport());
  std::vector<uint8_t> report(length, 0);
  std::span<uint8_t> out(report);
  PutU8(out, kReportStatusByte, StatusAt(atMs));
  // One byte holds the count, so it is capped at 255 rather than wrapping to a small number.
  PutU8(out, kReportDataPresentByte, static_cast<uint8_t>(std::min<std::size_t>(carried, 255)));
  if (carried > 0) {
    std::copy_n(pending_.begin(), carried, report.begin() + kReportFirstReceiverByte);
    std::fill(report.begin() + static_cast<std::ptrdiff_t>(kReportFirstReceiverByte + carried),
              report.end(), kReceiverIdleFiller);
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(carried));
    pendingSinceMs_ = atMs;
  }
  for (auto& [handle, queue] : queues_) {
    // A full queue loses the new report for that handle alone and keeps its older ones. With no
    // handle open the bytes are used up all the same, so a later reader does not get them.
    if (queue.size() >= kReportQueueLimit) {
      ++reportsLost_;
      continue;
    }
    queue.push_back(report);
  }
}

void SimDevice::HandleOpened(Handle handle) {
  // Catching up before the queue exists keeps reports due before the open out of it.
  CatchUp();
  queues_[handle];
}

void SimDevice::HandleClosed(Handle handle) { queues_.erase(handle); }

std::size_t SimDevice::QueuedReports(Handle handle) const {
  const auto it = queues_.find(handle);
  return it == queues_.end() ? 0 : it->second.size();
}

std::size_t SimDevice::TakeInputReports(Handle handle, std::span<uint8_t> buffer) {
  CatchUp();
  // Comes after CatchUp, so the time before this read is played with the silent receiver and not
  // with the recording.
  StartRecordingForReader();
  const auto it = queues_.find(handle);
  if (it == queues_.end() || buffer.empty()) return 0;
  auto& queue = it->second;
  std::size_t written = 0;
  if (!queue.empty() && queue.front().size() > buffer.size()) {
    // A buffer shorter than one report gets its start; the rest of that report is gone.
    std::copy_n(queue.front().begin(), buffer.size(), buffer.begin());
    queue.pop_front();
    return buffer.size();
  }
  // Whole reports only: a 100-byte buffer takes one 64-byte report, and the next stays queued
  // because 36 bytes are left.
  while (!queue.empty() && queue.front().size() <= buffer.size() - written) {
    const std::vector<uint8_t>& report = queue.front();
    std::copy(report.begin(), report.end(), buffer.begin() + static_cast<std::ptrdiff_t>(written));
    written += report.size();
    // A device with zero-length reports would never fill the buffer.
    const bool empty = report.empty();
    queue.pop_front();
    if (empty) break;
  }
  return written;
}

bool SimDevice::GetFeature(std::span<uint8_t> buffer) {
  ++getFeatureRequests_;
  if (Faults().getFeatureFails) return false;
  if (buffer.empty() || buffer[0] != 0 || Identity().featureReportLength == 0) return false;
  CatchUp();
  const std::vector<uint8_t> report = ConfigReport();
  // A shorter buffer gets the start of the report; in a longer one the bytes past the report keep
  // what they held.
  std::copy_n(report.begin(), std::min(report.size(), buffer.size()), buffer.begin());
  return true;
}

bool SimDevice::SetFeature(std::span<const uint8_t> report) {
  if (report.empty()) return false;
  // Kept uncut and before the checks, so refused reports are recorded too.
  received_.emplace_back(report.begin(), report.end());
  if (report[0] != 0 || Identity().featureReportLength == 0) return false;
  // Reports due before the command are built first and so show the state from before it.
  CatchUp();
  // The device sees its own report length: anything sent beyond it does not arrive.
  ApplyCommand(report.first(std::min<std::size_t>(report.size(), Identity().featureReportLength)));
  return true;
}

void SimDevice::ApplyCommand(std::span<const uint8_t> report) {
  if (report.size() < 2) return;
  const uint8_t code = report[1];
  // A report too short for its command's payload is ignored rather than half applied.
  if (report.size() < 2 + PayloadBytes(code)) return;
  const uint8_t value = report.size() > 2 ? report[2] : 0;
  switch (static_cast<Command>(code)) {
    case Command::OutputsEnabled: settings_.outputsEnabled = value != 0; break;
    case Command::Identify: ++blinks_; break;
    case Command::GnssSelection: settings_.gnssMask = value; break;
    case Command::DynamicModel: settings_.dynamicModel = value; break;
    case Command::Out1Frequency: settings_.out1 = ReadFrequency(report); break;
    case Command::Out2Frequency: settings_.out2 = ReadFrequency(report); break;
    case Command::Fll: settings_.fllMode = value != 0; break;
    case Command::Pps: settings_.ppsMode = value != 0; break;
    case Command::Out1LowPower: settings_.out1LowPower = value != 0; break;
    case Command::Out2LowPower: settings_.out2LowPower = value != 0; break;
    case Command::Nmea: settings_.nmeaMode = value != 0; break;
    case Command::ReceiverMessage: {
      // The firmware frames what the report carries of the message and hands it on.
      const uint16_t declared = GetU16(report, 4);
      // Cannot wrap, since the size check above ensured the code and the header. A 20-byte report
      // carries 14: a declared length of 36 is cut to 14, and one of 4 leaves the padding out.
      const std::size_t carried = report.size() - 2 - kUbxHeaderBytes;
      const auto payload = report.subspan(2 + kUbxHeaderBytes, std::min<std::size_t>(declared, carried));
      // Goes to the current source, so a message sent while a recording waits for its reader gets
      // no answer.
      Absorb(source_->HandleMessage(report[2], report[3], payload, clock_.NowMs()));
      break;
    }
  }
  SyncReceiver();
}

}  // namespace qtx::sim
