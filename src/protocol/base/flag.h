// The program's two-valued flags, as the window's state record and the version text keep them.
#pragma once

#include <cstdint>

namespace qtx {

// Flags hold exactly -1 (set) or 0 (clear) and are compared with those values.
using Flag = int16_t;
inline constexpr Flag kSet = -1;
inline constexpr Flag kClear = 0;

}  // namespace qtx
