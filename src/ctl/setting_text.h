// The texts of the settings on the command line: frequencies, GNSS lists, dynamic models.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "config/frequency_pair.h"

namespace qtx::ctl {

// The frequency as the window shows it, always with a point: 10000000.5.
std::string FrequencyText(FrequencyPair pair);
// The pair's value written out in full: integer + fraction / 2^32 has at most 32 decimals.
std::string ExactFrequencyText(FrequencyPair pair);

// The frequency form the command line takes, whatever the user's locale: ASCII digits with at
// most one point and at least one digit, then optionally e or E, a sign and digits ("10000000.5",
// "1e7"). No sign, blank, group separator or comma: "2,500" is refused, not read as 2500.
bool IsPlainFrequencyText(const std::string& text);

// "gps,galileo" to its mask; the empty text is the empty selection. Nullopt for an unknown
// name or an empty item.
std::optional<uint8_t> GnssMaskFromText(const std::string& text);
// The mask's systems as a comma list in the window's order; bits no system has are left out.
std::string GnssMaskText(uint8_t mask);
// "gps, sbas, galileo, beidou, glonass".
std::string GnssKeyList();

// portable, stationary, airborne to the list entry that sends their code.
std::optional<int> DynamicModelEntryFromKey(const std::string& key);
// The key of a device's code as loading shows it: any code but 0 and 8 is stationary.
std::string DynamicModelKey(uint8_t code);

}  // namespace qtx::ctl
