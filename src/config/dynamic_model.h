// The receiver's dynamic models as the dynmodel list shows them and the device codes them.
#pragma once

#include <array>
#include <cstdint>

namespace qtx {

inline constexpr std::array<const char*, 3> kDynamicModelEntries = {"Stationary", "Portable",
                                                                    "Airborne"};
inline constexpr int kStationaryEntry = 0;
inline constexpr int kPortableEntry = 1;
inline constexpr int kAirborneEntry = 2;

inline constexpr uint8_t kDynamicStationary = 2;
inline constexpr uint8_t kDynamicPortable = 0;
inline constexpr uint8_t kDynamicAirborne = 8;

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
