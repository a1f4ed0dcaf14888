// How long a loss has lasted, as the window appends it to its status text: " for 0:45",
// " for 12:05", " for 1:02:03" (minutes and seconds, hours once there are any).
#pragma once

#include <cstdint>
#include <string>

namespace qtx::events {

std::string LossDurationSuffix(int64_t lostForMs);

}  // namespace qtx::events
