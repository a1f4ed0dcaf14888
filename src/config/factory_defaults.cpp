// The commands of a factory reset.
#include "config/factory_defaults.h"

#include <optional>

#include "config/dynamic_model.h"
#include "config/feature_report.h"
#include "config/firmware_version.h"

namespace qtx {

namespace {

// Builds the ordered list of reports that takes a device to its factory settings, without sending
// them. FactoryResetSequence queues reports in a Sequence, which wraps each one in a step and
// marks the last report of an Add call as the end of its setting, then hands the list over with
// Take. Switches that differ from their defaults are corrected first and the default commands
// follow, so a mode that was on gets its off command twice. An absent optional report adds no
// step.
class Sequence {
 public:
  void Add(std::vector<Report> reports, bool pauseAfter) {
    for (Report& report : reports) {
      steps_.push_back(FactoryResetStep{std::move(report), false, false});
    }
    if (!reports.empty()) steps_.back().endsSetting = true;
    // The mark goes on the last step queued so far, so with an empty reports it lands on the step
    // of an earlier call.
    if (pauseAfter && !steps_.empty()) steps_.back().pauseAfter = true;
  }
  void Add(std::optional<Report> report, bool pauseAfter) {
    std::vector<Report> reports;
    if (report) reports.push_back(std::move(*report));
    Add(std::move(reports), pauseAfter);
  }
  std::vector<FactoryResetStep> Take() { return std::move(steps_); }

 private:
  std::vector<FactoryResetStep> steps_;
};

}  // namespace

std::vector<FactoryResetStep> FactoryResetSequence(uint16_t featureReportLength,
                                                   int16_t firmwareMajor, int16_t firmwareMinor,
                                                   bool singleOutput, const DeviceConfig& current) {
  const uint16_t length = featureReportLength;
  const auto off = [length](CommandCode code) { return BuildOneByteCommand(length, code, 0); };
  Sequence sequence;
  // A setting that was not read counts as being at its default, so this first pass queues nothing
  // for it.
  if (!current.outputsEnabled.value_or(true))
    sequence.Add(OutputsEnabledReports(length, true), false);
  if (current.fll.value_or(false)) sequence.Add(off(CommandCode::FllMode), false);
  if (current.pps.value_or(false)) sequence.Add(off(CommandCode::PpsMode), false);
  if (current.nmea.value_or(false)) sequence.Add(off(CommandCode::NmeaMode), false);
  if (FirmwareAtLeast(firmwareMajor, firmwareMinor, kLowPowerFirmwareMinor)) {
    if (current.out1LowPower.value_or(false)) {
      sequence.Add(Out1LowPowerReports(length, false, singleOutput), false);
    }
    if (current.out2LowPower.value_or(false))
      sequence.Add(Out2LowPowerReports(length, false), false);
    sequence.Add(Out1LowPowerReports(length, false, singleOutput), true);
    sequence.Add(Out2LowPowerReports(length, false), true);
  }
  sequence.Add(Out1FrequencyReports(length, kFactoryFrequency, singleOutput), true);
  sequence.Add(Out2FrequencyReports(length, kFactoryFrequency), true);
  sequence.Add(off(CommandCode::FllMode), true);
  sequence.Add(off(CommandCode::PpsMode), true);
  const bool gnss = FirmwareAtLeast(firmwareMajor, firmwareMinor, kGnssFirmwareMinor);
  sequence.Add(off(CommandCode::NmeaMode), false);
  if (gnss) {
    sequence.Add(BuildOneByteCommand(length, CommandCode::GnssSelection, kFactoryGnssMask), true);
    // The report carries the device's code, not the list position: entry 0, stationary, becomes
    // code 2.
    sequence.Add(
        BuildOneByteCommand(length, CommandCode::DynamicModel, DynamicModelCode(kStationaryEntry)),
        false);
  }
  return sequence.Take();
}

}  // namespace qtx
