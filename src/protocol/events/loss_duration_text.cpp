/*
 * Formats a loss duration in milliseconds as a suffix, dropping fractions of a second and counting
 * negative durations as zero.
 */
#include "events/loss_duration_text.h"

#include <cstdio>

namespace qtx::events {

std::string LossDurationSuffix(int64_t lostForMs) {
  const int64_t seconds = lostForMs > 0 ? lostForMs / 1000 : 0;
  char text[48];
  // 3599 s still reads 59:59, while 3723 s gives 1:02:03.
  if (seconds >= 3600) {
    std::snprintf(text, sizeof text, " for %lld:%02lld:%02lld",
                  static_cast<long long>(seconds / 3600), static_cast<long long>(seconds / 60 % 60),
                  static_cast<long long>(seconds % 60));
  } else {
    std::snprintf(text, sizeof text, " for %lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
  }
  return text;
}

}  // namespace qtx::events
