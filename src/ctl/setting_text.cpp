// The texts of the settings on the command line.
#include "setting_text.h"

#include <QLocale>
#include <array>

#include "config/dynamic_model.h"
#include "config/gnss_systems.h"

namespace qtx::ctl {

// Converts setting values between command-line text and the device's numbers, keeping no state.
// The parsing functions answer nullopt or false for text they do not know, which the planner turns
// into its messages. The GNSS and dynamic-model functions search the shared tables, so a name is
// accepted and printed in the same spelling.
std::string FrequencyText(FrequencyPair pair) {
  return PairToText(pair, QLocale::c()).toStdString();
}

std::string ExactFrequencyText(FrequencyPair pair) {
  std::string text = std::to_string(pair.integer);
  uint64_t fraction = pair.fraction;
  if (fraction == 0) return text;
  text += '.';
  // Each step moves one decimal digit above the 32 fraction bits; 32 steps end it exactly.
  while (fraction != 0) {
    // The fraction is below 2^32, so ten times it fits in 64 bits. For one half, 2^31 * 10 is 5 *
    // 2^32: the digit is 5, nothing remains and the text ends in ".5".
    fraction *= 10;
    text += static_cast<char>('0' + (fraction >> 32));
    fraction &= 0xFFFFFFFFu;
  }
  return text;
}

bool IsPlainFrequencyText(const std::string& text) {
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t i = 0;
  std::size_t digits = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    if (isDigit(text[i])) {
      ++digits;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  // Refuses "." and "e5", while "5." and ".5" pass.
  if (digits == 0) return false;
  if (i == text.size()) return true;
  if (text[i] != 'e' && text[i] != 'E') return false;
  ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  // An exponent needs a digit: "1e" and "1e+" end here.
  if (i == text.size()) return false;
  for (; i < text.size(); ++i) {
    if (!isDigit(text[i])) return false;
  }
  return true;
}

std::optional<uint8_t> GnssMaskFromText(const std::string& text) {
  uint8_t mask = 0;
  if (text.empty()) return mask;
  std::size_t start = 0;
  // The bound includes the text's size so that a trailing comma yields an empty item: "gps,"
  // starts its second item at 4, finds no such name and is refused.
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(',', start), text.size());
    const std::string name = text.substr(start, end - start);
    bool known = false;
    for (const GnssSystemInfo& system : kGnssSystems) {
      if (name == system.key) {
        mask = static_cast<uint8_t>(mask | system.bit);
        known = true;
      }
    }
    if (!known) return std::nullopt;
    // After the last item end is the size, so start passes it and the loop ends.
    start = end + 1;
  }
  return mask;
}

std::string GnssMaskText(uint8_t mask) {
  std::string text;
  for (const GnssSystemInfo& system : kGnssSystems) {
    if ((mask & system.bit) == 0) continue;
    if (!text.empty()) text += ',';
    text += system.key;
  }
  return text;
}

std::string GnssKeyList() {
  std::string text;
  for (const GnssSystemInfo& system : kGnssSystems) {
    if (!text.empty()) text += ", ";
    text += system.key;
  }
  return text;
}

std::optional<int> DynamicModelEntryFromKey(const std::string& key) {
  for (std::size_t entry = 0; entry < kDynamicModels.size(); ++entry) {
    if (key == kDynamicModels[entry].key) return static_cast<int>(entry);
  }
  return std::nullopt;
}

std::string DynamicModelKey(uint8_t code) { return kDynamicModels[DynamicModelEntry(code)].key; }

}  // namespace qtx::ctl
