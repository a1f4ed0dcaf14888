// The commands of a factory reset.
#include "config/factory_defaults.h"

#include <QLocale>
#include <optional>

#include "config/dynamic_model.h"
#include "config/feature_report.h"
#include "config/firmware_version.h"
#include "config/frequency_pair.h"
#include "config/gnss_box_rules.h"

namespace qtx {

namespace {

// Plans a factory reset as an ordered list of reports; nothing is sent from here.
// FactoryResetSequence turns off what the current settings show as on, then adds the default
// command of each setting, and adds the GNSS and model commands last if the firmware has them.
// This class gathers the reports and marks where each setting ends and where the sender should
// pause. The order of the Add calls is the order of the commands.
class Sequence {
 public:
  void Add(std::vector<Report> reports, bool pauseAfter) {
    // A setting without reports adds no step; without this return, back() below could hit an empty
    // list or mark the previous setting.
    if (reports.empty()) return;
    for (Report& report : reports) {
      steps_.push_back(FactoryResetStep{std::move(report), false, false});
    }
    // Only the last report carries the marks: of two reports for one setting, the first gets
    // neither an end nor a pause.
    steps_.back().endsSetting = true;
    steps_.back().pauseAfter = pauseAfter;
  }
  void Add(std::optional<Report> report, bool pauseAfter) {
    std::vector<Report> reports;
    // An empty optional, when no report was built, becomes an empty list and so adds nothing.
    if (report) reports.push_back(std::move(*report));
    Add(std::move(reports), pauseAfter);
  }
  std::vector<FactoryResetStep> Take() { return std::move(steps_); }

 private:
  std::vector<FactoryResetStep> steps_;
};

// What a frequency box holds after a reload: the device's pair as the window shows it, read
// back as the box's click reads it.
FrequencyPair AsReloaded(const std::optional<FrequencyPair>& stored) {
  // The device reported no pair, as with format 0, so the factory frequency stands in.
  if (!stored) return kFactoryFrequency;
  // The C locale on both sides keeps the round trip independent of the user's number format; text
  // that does not parse falls back to the factory frequency.
  return FrequencyPairFromText(PairToText(*stored, QLocale::c()), QLocale::c())
      .value_or(kFactoryFrequency);
}

}  // namespace

FactoryReset FactoryResetSequence(uint16_t featureReportLength, int16_t firmwareMajor,
                                  int16_t firmwareMinor, bool singleOutput,
                                  const DeviceConfig& current) {
  const uint16_t length = featureReportLength;
  const auto off = [length](CommandCode code) { return BuildOneByteCommand(length, code, 0); };
  const bool lowPower = FirmwareAtLeast(firmwareMajor, firmwareMinor, kLowPowerFirmwareMinor);
  // A value the report did not carry counts as off here, so no extra switch-off is added for it.
  const bool pps = current.pps.value_or(false);
  const bool nmea = current.nmea.value_or(false);
  FactoryReset reset;
  Sequence sequence;
  // Here a missing value counts as on, so the enabling command is added only when the outputs are
  // known to be off.
  if (!current.outputsEnabled.value_or(true))
    sequence.Add(OutputsEnabledReports(length, true), false);
  if (current.fll.value_or(false)) sequence.Add(off(CommandCode::FllMode), false);
  if (pps) sequence.Add(off(CommandCode::PpsMode), false);
  if (nmea) sequence.Add(off(CommandCode::NmeaMode), false);
  // Must run before the frequency commands below, which send reset.out1 and reset.out2; outside
  // these modes both stay at 10 MHz.
  if (pps || nmea) {
    reset.out1 = AsReloaded(current.out1Pair);
    reset.out2 = AsReloaded(current.out2Pair);
  }
  if (lowPower) {
    // In 1PPS or NMEA mode the window shows OUT1's low power off, whatever the device said.
    const bool out1Box = current.out1LowPower.value_or(false) &&
                         !((pps || nmea) && Out1ModeForcesLowPowerOff(firmwareMajor, firmwareMinor));
    if (out1Box) sequence.Add(Out1LowPowerReports(length, false, singleOutput), false);
    if (current.out2LowPower.value_or(false))
      sequence.Add(Out2LowPowerReports(length, false), false);
    // Sent whatever the boxes showed, so an output whose low power was on can get the off command
    // twice.
    sequence.Add(Out1LowPowerReports(length, false, singleOutput), true);
    sequence.Add(Out2LowPowerReports(length, false), true);
  }
  sequence.Add(Out1FrequencyReports(length, reset.out1, singleOutput), true);
  sequence.Add(Out2FrequencyReports(length, reset.out2), true);
  // Repeats the switch-offs above without looking at the current state, so a device with FLL on
  // gets two.
  sequence.Add(off(CommandCode::FllMode), true);
  sequence.Add(off(CommandCode::PpsMode), true);
  sequence.Add(off(CommandCode::NmeaMode), false);
  if (FirmwareAtLeast(firmwareMajor, firmwareMinor, kGnssFirmwareMinor)) {
    // A missing mask starts the boxes from 0, that is, with no system selected.
    GnssBoxRules boxes = GnssBoxRules::Loaded(current.gnssMask.value_or(0));
    for (const GnssSystemInfo& system : kGnssSystems) {
      // Systems outside the factory mask are cleared in the same pass, in the order of
      // kGnssSystems.
      boxes.Set(system.bit, (kFactoryGnssMask & system.bit) != 0);
    }
    // Every mask the box changes produced becomes its own command, so the device follows the same
    // intermediate selections.
    for (uint8_t mask : boxes.Sent()) {
      sequence.Add(BuildOneByteCommand(length, CommandCode::GnssSelection, mask), false);
    }
    const auto stationary =
        BuildOneByteCommand(length, CommandCode::DynamicModel, DynamicModelCode(kStationaryEntry));
    // Selecting Stationary sends it when another model was selected, or none (an empty list).
    if (!current.dynamicModel || DynamicModelEntry(*current.dynamicModel) != kStationaryEntry)
      sequence.Add(stationary, false);
    // Sends the full factory mask whatever the box steps ended with, then the model again: a
    // device set to airborne gets Stationary twice, one already stationary gets it once.
    sequence.Add(BuildOneByteCommand(length, CommandCode::GnssSelection, kFactoryGnssMask), true);
    sequence.Add(stationary, false);
  }
  reset.steps = sequence.Take();
  return reset;
}

}  // namespace qtx
