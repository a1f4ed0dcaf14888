// The receiver's dynamic models as the dynmodel list shows them and the device codes them.
#pragma once

#include <array>
#include <cstdint>

namespace qtx {

struct DynamicModelInfo {
  uint8_t code;      // what the device stores and the command sends
  const char* key;   // the command line's word
  const char* name;  // the dynmodel list's entry
};

// In the order of the dynmodel list.
inline constexpr std::array<DynamicModelInfo, 3> kDynamicModels = {{
    {2, "stationary", "Stationary"},
    {0, "portable", "Portable"},
    {8, "airborne", "Airborne"},
}};
inline constexpr int kStationaryEntry = 0;
inline constexpr int kPortableEntry = 1;
inline constexpr int kAirborneEntry = 2;

inline constexpr uint8_t kDynamicStationary = kDynamicModels[kStationaryEntry].code;
inline constexpr uint8_t kDynamicPortable = kDynamicModels[kPortableEntry].code;
inline constexpr uint8_t kDynamicAirborne = kDynamicModels[kAirborneEntry].code;

// The list entry that shows a device's code: any code but portable and airborne is stationary.
constexpr int DynamicModelEntry(uint8_t code) {
  if (code == kDynamicPortable) return kPortableEntry;
  if (code == kDynamicAirborne) return kAirborneEntry;
  return kStationaryEntry;
}

// The code a list selection sends; no selection counts as stationary.
constexpr uint8_t DynamicModelCode(int entry) {
  if (entry == kPortableEntry) return kDynamicPortable;
  if (entry == kAirborneEntry) return kDynamicAirborne;
  return kDynamicStationary;
}

}  // namespace qtx
