// Checking set's assignments and building their reports.
#include "setting_plan.h"

#include <QLocale>
#include <algorithm>

#include "setting_text.h"
#include "config/dynamic_model.h"
#include "config/feature_report.h"
#include "config/firmware_version.h"
#include "config/frequency_pair.h"
#include "config/gnss_systems.h"
#include "gnss/nav_messages.h"

namespace qtx::ctl {

namespace {

// The device's modes as the assignments before the current one leave them.
struct ModeState {
  bool pps = false;
  bool nmea = false;
  bool out1LowPower = false;
};

// Takes assignments one at a time and stores a PlannedSetting for each one it accepts. The checks
// run against modes_, which starts from the configuration as read and moves on with each accepted
// mode or OUT1 low-power assignment, so the order given matters: with 1PPS on, "pps=off
// out1=10000000" passes, while "out1=10000000 pps=off" is refused at out1. A refused assignment
// returns its reason and stores nothing.
class Planner {
 public:
  // A mode the configuration report did not carry counts as off and so blocks nothing.
  explicit Planner(const DeviceFacts& device)
      : device_(device),
        modes_{device.config.pps.value_or(false), device.config.nmea.value_or(false),
               device.config.out1LowPower.value_or(false)} {}

  std::optional<PlanError> Add(const std::string& key, const std::string& value);
  // Moves the plan out and leaves the planner spent, so call it once, after the last Add.
  std::vector<PlannedSetting> Take() { return std::move(plan_); }

 private:
  bool Gate(int16_t minor) const {
    return FirmwareAtLeast(device_.firmwareMajor, device_.firmwareMinor, minor);
  }
  std::string FirmwareNeeded(int16_t minor) const {
    const auto release = [](int major, int minor) {
      // The release is packed with the major number in the high byte: 1.8 becomes 1 * 256 + 8 =
      // 264.
      return FirmwareVersionFromRelease(static_cast<uint16_t>(major * 256 + minor)).text;
    };
    return "needs firmware " + release(1, minor) + " or later (the device has " +
           release(device_.firmwareMajor, device_.firmwareMinor) + ")";
  }
  std::optional<PlanError> Frequency(const std::string& key, const std::string& value, bool out1);
  std::optional<PlanError> Switch(const std::string& key, const std::string& value);
  std::optional<PlanError> Gnss(const std::string& key, const std::string& value);
  std::optional<PlanError> DynamicModel(const std::string& key, const std::string& value);

  // Held by reference, so the facts must outlive the planner. The functions stored in the plan
  // capture copies instead and stay valid after both are gone.
  const DeviceFacts& device_;
  // Changed only after an assignment has passed its checks; later assignments are judged by it,
  // not by device_.config.
  ModeState modes_;
  bool out1LowPowerAsked_ = false;  // the latest out1-low-power of this command is on
  std::vector<PlannedSetting> plan_;
};

// The value 0.9 has no exact pair: 0.9 * 2^32 is 3865470566.4, and the pair keeps 3865470566,
// about 0.8999999999 Hz. Frequency needs this pair to take back a value that the range check alone
// would refuse.
FrequencyPair LowestFrequencyPair() {
  static const FrequencyPair lowest =
      *PairFromDecimal(ParseFrequencyText(QStringLiteral("0.9"), QLocale::c())->exact);
  return lowest;
}

// Matches the exact lower-case words; "ON", "1" and "true" give nullopt, which Switch turns into
// an error.
std::optional<bool> OnOff(const std::string& value) {
  if (value == "on") return true;
  if (value == "off") return false;
  return std::nullopt;
}

std::string OnOffText(const std::optional<bool>& value) {
  return value ? (*value ? "on" : "off") : "not reported";
}

// Builds a three-way check: nullopt when the report lacks the field, otherwise whether it equals
// wanted. Keeping "not reported" apart from false stops an older report format from looking like a
// mismatch. The member pointer lets one helper serve all the on/off settings.
std::function<std::optional<bool>(const DeviceConfig&)> Expect(
    std::optional<bool> DeviceConfig::*field, bool wanted) {
  return [field, wanted](const DeviceConfig& c) -> std::optional<bool> {
    if (!(c.*field)) return std::nullopt;
    return *(c.*field) == wanted;
  };
}

std::function<std::string(const DeviceConfig&)> ReportedSwitch(
    std::optional<bool> DeviceConfig::*field) {
  return [field](const DeviceConfig& c) { return OnOffText(c.*field); };
}

// Writes the field even where the configuration did not carry it before, so after a dry run it
// counts as reported.
std::function<void(DeviceConfig&)> Hold(std::optional<bool> DeviceConfig::*field, bool value) {
  return [field, value](DeviceConfig& c) { c.*field = value; };
}

// Works with two readings of the text: value, the double that decides the range, and exact, the
// decimal that the pair is built from, so that rounding to a double does not reach the pair.
std::optional<PlanError> Planner::Frequency(const std::string& key, const std::string& value,
                                            bool out1) {
  if (!out1 && device_.singleOutput) return PlanError{key, "the single-output model has no OUT2"};
  // OUT1 carries either a frequency or one of the two modes. The text can name a single mode
  // because Switch never lets both be turned on together.
  if (out1 && (modes_.pps || modes_.nmea)) {
    return PlanError{key, std::string("OUT1 carries ") + (modes_.pps ? "1PPS" : "NMEA") +
                              ", not a frequency; switch " + (modes_.pps ? "pps" : "nmea") +
                              "=off first"};
  }
  // One form in every locale; the window's parser then reads it with a point as the separator.
  const std::optional<ParsedFrequency> parsed =
      IsPlainFrequencyText(value) ? ParseFrequencyText(QString::fromStdString(value), QLocale::c())
                                  : std::nullopt;
  if (!parsed) {
    return PlanError{key, "'" + value +
                              "' is not a frequency in hertz (digits with at most one point as "
                              "the decimal separator, an exponent allowed; no sign, blank or "
                              "group separator)"};
  }
  // The range is tested on the double and the pair is made from the decimal. A number may pass one
  // reading and not the other, which the steps below sort out.
  std::optional<FrequencyPair> pair =
      InFrequencyRange(parsed->value) ? PairFromDecimal(parsed->exact) : std::nullopt;
  // The lowest frequency's pair lies a little below 0.9 Hz; written out exactly, as show and
  // profiles write it, it is that pair.
  if (!pair && value == ExactFrequencyText(LowestFrequencyPair())) pair = LowestFrequencyPair();
  // Two different refusals: the number as typed may be within the limits while its double is not,
  // and a plain "outside" message would then contradict what the user sees.
  if (!pair) {
    // The window reads the number as a double too: a value just below the limit becomes it.
    if (InFrequencyRange(parsed->exact)) {
      // For example, 1600000000.99999999 is below the limit, but doubles of this size are 2^-22
      // apart, so it is read as 1600000001 and refused.
      return PlanError{key, value + " Hz is read as " + DecimalText(parsed->value) +
                                " Hz in double precision, as the window reads it, and that is "
                                "outside 0.9 Hz to below 1600000001 Hz"};
    }
    return PlanError{key, value + " Hz is outside 0.9 Hz to below 1600000001 Hz"};
  }

  PlannedSetting setting{key, value, {}, {}, {}, {}};
  setting.reports =
      out1 ? Out1FrequencyReports(device_.featureReportLength, *pair, device_.singleOutput)
           : Out2FrequencyReports(device_.featureReportLength, *pair);
  // The member pointer picks the output once, so the three functions below need no branch of their
  // own to find the pair.
  const auto field = out1 ? &DeviceConfig::out1Pair : &DeviceConfig::out2Pair;
  const FrequencyPair wanted = *pair;
  // The functions outlive this call and run against configurations read later, so they capture by
  // value.
  setting.readBack = [field, wanted, out1](const DeviceConfig& c) -> std::optional<bool> {
    // The full pair decides when it is there. With whole hertz only, 10000000 can be confirmed,
    // but 10000000.5 gives nullopt because the report cannot show its fraction.
    if (c.*field) return *(c.*field) == wanted;
    // A format-0 report carries OUT1 in whole hertz only.
    if (out1 && c.out1WholeHertz && wanted.fraction == 0)
      return *c.out1WholeHertz == wanted.integer;
    return std::nullopt;
  };
  setting.reported = [field, out1](const DeviceConfig& c) -> std::string {
    if (c.*field) return FrequencyText(*(c.*field)) + " Hz";
    if (out1 && c.out1WholeHertz) return std::to_string(*c.out1WholeHertz) + " Hz";
    return "not reported";
  };
  setting.hold = [field, wanted, out1](DeviceConfig& c) {
    // Keeps the form the configuration already has: with whole hertz, 10000000.5 is held as
    // 10000000, which is as much as such a report could show.
    if (out1 && c.out1WholeHertz) {
      c.out1WholeHertz = wanted.integer;
    } else {
      c.*field = wanted;
    }
  };
  plan_.push_back(std::move(setting));
  return std::nullopt;
}

// Handles the on/off keys. Add sends every key of SettingKeys here that it does not handle itself,
// and the chain has no final else: a key added to that list without a branch would be planned with
// empty functions, and calling one throws.
std::optional<PlanError> Planner::Switch(const std::string& key, const std::string& value) {
  const std::optional<bool> on = OnOff(value);
  if (!on) return PlanError{key, "'" + value + "' is neither on nor off"};
  const uint16_t length = device_.featureReportLength;
  PlannedSetting setting{key, value, {}, {}, {}, {}};

  // This switch and fll depend on no mode, model or firmware check here, so their place among the
  // assignments is free.
  if (key == "outputs") {
    setting.reports = OutputsEnabledReports(length, *on);
    setting.readBack = Expect(&DeviceConfig::outputsEnabled, *on);
    setting.reported = ReportedSwitch(&DeviceConfig::outputsEnabled);
    setting.hold = Hold(&DeviceConfig::outputsEnabled, *on);
  } else if (key == "fll") {
    if (auto r = BuildOneByteCommand(length, CommandCode::FllMode, *on ? 1 : 0)) {
      setting.reports.push_back(*r);
    }
    setting.readBack = Expect(&DeviceConfig::fll, *on);
    setting.reported = ReportedSwitch(&DeviceConfig::fll);
    setting.hold = Hold(&DeviceConfig::fll, *on);
  } else if (key == "pps" || key == "nmea") {
    // The model and firmware checks below come before on or off is considered, so pps=off is
    // refused on the single-output model too. ParseSettingsProfile therefore drops these keys from
    // such a profile.
    const bool pps = key == "pps";
    // The window offers neither mode on the single-output model, and NMEA from firmware 1.8 on.
    if (device_.singleOutput)
      return PlanError{
          key, "the single-output model has no " + std::string(pps ? "1PPS" : "NMEA") + " mode"};
    if (!pps && !Gate(kAntennaNmeaFirmwareMinor))
      return PlanError{key, FirmwareNeeded(kAntennaNmeaFirmwareMinor)};
    // Only turning a mode on can conflict. With NMEA on, "nmea=off pps=on" passes, since the first
    // assignment has already cleared modes_.nmea when the second is checked.
    const bool other = pps ? modes_.nmea : modes_.pps;
    if (*on && other) {
      return PlanError{key, std::string("1PPS and NMEA exclude each other and ") +
                                (pps ? "NMEA" : "1PPS") + " is on; switch " +
                                (pps ? "nmea" : "pps") + "=off first"};
    }
    if (auto r = BuildOneByteCommand(length, pps ? CommandCode::PpsMode : CommandCode::NmeaMode,
                                     *on ? 1 : 0)) {
      setting.reports.push_back(*r);
    }
    // Taking OUT1 over switches its low power off, as the window clears that box.
    if (*on && modes_.out1LowPower &&
        Out1ModeForcesLowPowerOff(device_.firmwareMajor, device_.firmwareMinor)) {
      // One command cannot ask for both: the mode would undo the low power asked for.
      if (out1LowPowerAsked_) {
        return PlanError{key, std::string(pps ? "1PPS" : "NMEA") +
                                  " on OUT1 switches OUT1 low power off, and out1-low-power=on "
                                  "stands before it in the same command; give only one of them"};
      }
      // These follow the mode's own report, within the same setting, so one assignment may send
      // several reports.
      for (Report& r : Out1LowPowerReports(length, false, device_.singleOutput)) {
        setting.reports.push_back(std::move(r));
      }
      // Without this, "pps=on pps=off nmea=on" would add the low-power reports a second time.
      modes_.out1LowPower = false;
    }
    (pps ? modes_.pps : modes_.nmea) = *on;
    const auto field = pps ? &DeviceConfig::pps : &DeviceConfig::nmea;
    setting.readBack = Expect(field, *on);
    setting.reported = ReportedSwitch(field);
    // Worked out from the firmware alone, not from modes_, because hold may be given a
    // configuration other than the one planned against.
    const bool lowPowerOff = *on && Out1ModeForcesLowPowerOff(device_.firmwareMajor,
                                                              device_.firmwareMinor);
    setting.hold = [field, on = *on, lowPowerOff](DeviceConfig& c) {
      c.*field = on;
      // Writes only a field that was reported; filling an absent one would make the dry run show a
      // setting the report does not carry.
      if (lowPowerOff && c.out1LowPower) c.out1LowPower = false;
    };
  } else if (key == "out1-low-power" || key == "out2-low-power") {
    const bool out1 = key == "out1-low-power";
    if (!Gate(kLowPowerFirmwareMinor))
      return PlanError{key, FirmwareNeeded(kLowPowerFirmwareMinor)};
    if (!out1 && device_.singleOutput) {
      return PlanError{key, "the single-output model has one low-power switch: out1-low-power"};
    }
    // Refuses off as well as on while a mode holds OUT1, so low power has to be given before the
    // mode is turned on: "out1-low-power=off pps=on" passes, the reverse does not.
    if (out1 && (modes_.pps || modes_.nmea)) {
      return PlanError{key, std::string("OUT1 carries ") + (modes_.pps ? "1PPS" : "NMEA") +
                                " and has no low-power mode then"};
    }
    setting.reports = out1 ? Out1LowPowerReports(length, *on, device_.singleOutput)
                           : Out2LowPowerReports(length, *on);
    // OUT2's low power is not tracked, as no check depends on it.
    if (out1) {
      modes_.out1LowPower = *on;
      out1LowPowerAsked_ = *on;
    }
    const auto field = out1 ? &DeviceConfig::out1LowPower : &DeviceConfig::out2LowPower;
    setting.readBack = Expect(field, *on);
    setting.reported = ReportedSwitch(field);
    setting.hold = Hold(field, *on);
  }
  plan_.push_back(std::move(setting));
  return std::nullopt;
}

// Checks in order: firmware, names, an empty selection, then the combination. Each step relies on
// the one before, so the message names the first thing that is wrong.
std::optional<PlanError> Planner::Gnss(const std::string& key, const std::string& value) {
  if (!Gate(kGnssFirmwareMinor)) return PlanError{key, FirmwareNeeded(kGnssFirmwareMinor)};
  const std::optional<uint8_t> mask = GnssMaskFromText(value);
  if (!mask) {
    return PlanError{key, "'" + value + "' is not a comma list of " + GnssKeyList()};
  }
  // Reached by "gnss=", whose empty text parses to mask 0 rather than to an error.
  if ((*mask & kAllGnssBits) == 0) {
    return PlanError{key, "at least one satellite system must stay on: name one or more of " +
                              GnssKeyList()};
  }
  if (!GnssMaskObeysRules(*mask)) {
    return PlanError{key, "GLONASS and BeiDou go together only without GPS, SBAS and Galileo"};
  }
  PlannedSetting setting{key, value, {}, {}, {}, {}};
  if (auto r =
          BuildOneByteCommand(device_.featureReportLength, CommandCode::GnssSelection, *mask)) {
    setting.reports.push_back(*r);
  }
  const uint8_t wanted = *mask;
  setting.readBack = [wanted](const DeviceConfig& c) -> std::optional<bool> {
    if (!c.gnssMask) return std::nullopt;
    // Bits outside the known systems are masked off first, so extra bits in the reported byte do
    // not count as a mismatch.
    return (*c.gnssMask & kAllGnssBits) == wanted;
  };
  setting.reported = [](const DeviceConfig& c) {
    return c.gnssMask ? GnssMaskText(*c.gnssMask) : std::string("not reported");
  };
  setting.hold = [wanted](DeviceConfig& c) { c.gnssMask = wanted; };
  plan_.push_back(std::move(setting));
  return std::nullopt;
}

// Goes from the key to a list entry and from there to the code to send. It shares the firmware
// limit of the GNSS selection.
std::optional<PlanError> Planner::DynamicModel(const std::string& key, const std::string& value) {
  if (!Gate(kGnssFirmwareMinor)) return PlanError{key, FirmwareNeeded(kGnssFirmwareMinor)};
  const std::optional<int> entry = DynamicModelEntryFromKey(value);
  if (!entry) return PlanError{key, "'" + value + "' is none of portable, stationary, airborne"};
  PlannedSetting setting{key, value, {}, {}, {}, {}};
  const uint8_t code = DynamicModelCode(*entry);
  if (auto r = BuildOneByteCommand(device_.featureReportLength, CommandCode::DynamicModel, code)) {
    setting.reports.push_back(*r);
  }
  setting.readBack = [code](const DeviceConfig& c) -> std::optional<bool> {
    if (!c.dynamicModel) return std::nullopt;
    // Compares the code itself, not its key, because several codes are shown as stationary.
    return *c.dynamicModel == code;
  };
  setting.reported = [](const DeviceConfig& c) {
    return c.dynamicModel ? DynamicModelKey(*c.dynamicModel) : std::string("not reported");
  };
  setting.hold = [code](DeviceConfig& c) { c.dynamicModel = code; };
  plan_.push_back(std::move(setting));
  return std::nullopt;
}

// Frequencies, gnss and dynmodel have their own methods; the remaining known keys are switches.
// Only a key missing from SettingKeys gets the error that lists the known ones.
std::optional<PlanError> Planner::Add(const std::string& key, const std::string& value) {
  if (key == "out1" || key == "out2") return Frequency(key, value, key == "out1");
  if (key == "gnss") return Gnss(key, value);
  if (key == "dynmodel") return DynamicModel(key, value);
  const std::vector<std::string>& keys = SettingKeys();
  if (std::find(keys.begin(), keys.end(), key) != keys.end()) return Switch(key, value);
  std::string known;
  for (const std::string& k : keys) known += (known.empty() ? "" : ", ") + k;
  return PlanError{key, "unknown key (known: " + known + ")"};
}

}  // namespace

// Add uses this list both to recognise switch keys and to word its error, so a new key has to be
// entered here. The reference stays valid for the rest of the run.
const std::vector<std::string>& SettingKeys() {
  static const std::vector<std::string> keys = {
      "out1", "out2",           "outputs",        "fll",  "pps",
      "nmea", "out1-low-power", "out2-low-power", "gnss", "dynmodel"};
  return keys;
}

// Stops at the first refused assignment and returns its error alone. The settings accepted before
// it are dropped with the planner, so a caller never gets part of a plan.
std::variant<std::vector<PlannedSetting>, PlanError> PlanSettings(const QStringList& assignments,
                                                                  const DeviceFacts& device) {
  Planner planner(device);
  for (const QString& assignment : assignments) {
    const qsizetype equals = assignment.indexOf(QLatin1Char('='));
    // Covers both a missing sign (-1) and an empty key (0). An empty value is let through, and the
    // key's own check decides on it.
    if (equals <= 0) {
      return PlanError{assignment.toStdString(), "not of the form KEY=VALUE"};
    }
    const std::string key = assignment.left(equals).toStdString();
    // Only the first sign separates: "a=b=c" gives key "a" and value "b=c".
    const std::string value = assignment.mid(equals + 1).toStdString();
    if (auto error = planner.Add(key, value)) return *error;
  }
  return planner.Take();
}

}  // namespace qtx::ctl
