// A settings profile: what `show --json` prints, read back as the settings to give a device.
// Of the identity, model and single_output are checked against the device; serial,
// manufacturer, product, firmware, path and report_format are ignored, so one profile serves
// every device of a model (a setting the device's firmware lacks is refused when planned).
// Frequencies come from out1_exact and out2_exact where present; gnss_mask, dynmodel_code and
// antenna_current are what the device reports and are not sent. A single-output profile's out2,
// out2_low_power, pps and nmea echo OUT1 and are not sent either. A null setting is not sent.
#pragma once

#include <QByteArray>
#include <QStringList>
#include <optional>
#include <string>
#include <variant>

namespace qtx::ctl {

struct SettingsProfile {
  std::string model;  // "" when the profile names none
  std::optional<bool> singleOutput;
  // KEY=VALUE in the order the device needs: 1PPS and NMEA off before the frequencies, the
  // modes on after OUT1's low power, then GNSS and the dynamic model.
  QStringList assignments;
};

// The profile in text, or why it is not one.
std::variant<SettingsProfile, std::string> ParseSettingsProfile(const QByteArray& text);

// Why the profile cannot be given to a device of model (another model); nullopt when it can.
std::optional<std::string> ProfileMismatch(const SettingsProfile& profile,
                                           const std::string& model, bool singleOutput);

}  // namespace qtx::ctl
