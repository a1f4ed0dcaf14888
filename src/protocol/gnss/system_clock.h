// The computer's clock, set from GNSS time on the user's request.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace qtx {

// A UTC time record shaped like the platform's SYSTEMTIME: eight unsigned 16-bit members.
struct SystemTime {
  uint16_t wYear = 0;
  uint16_t wMonth = 0;
  uint16_t wDayOfWeek = 0;  // ignored when the time is set
  uint16_t wDay = 0;
  uint16_t wHour = 0;
  uint16_t wMinute = 0;
  uint16_t wSecond = 0;
  uint16_t wMilliseconds = 0;
};

// How a request to set the clock ended.
enum class ClockOutcome {
  Set,                    // the clock now reads the requested time
  AuthorizationRequired,  // a call that could not ask: the right lapsed and needs a new prompt
  NotAuthorized,          // the user cancelled the prompt, or may not set the clock
  AutomaticSyncEnabled,   // automatic time synchronization is on and owns the clock
  NoServiceNoRight,       // no time service on the system bus, and no right to set it directly
  BusUnreachable,         // the system bus cannot be reached, and no right to set it directly
  ImplausibleTime,        // the receiver's date cannot be meant (refused before any call)
  Failed,                 // any other refusal
};

struct ClockAnswer {
  ClockOutcome outcome = ClockOutcome::Failed;
  std::string detail;  // the service's or the system's own words, where there are any
};

class SystemClock {
 public:
  using Answered = std::function<void(const ClockAnswer&)>;
  virtual ~SystemClock() = default;
  // Asks for the system clock to be set to the UTC time in record, which is in range. An
  // interactive request lets the desktop ask the user for the right, and waits as long as the
  // user needs. answered runs exactly once: before this returns, or later from the event loop.
  virtual void SetSystemTime(const SystemTime& record, bool interactive, Answered answered) = 0;
};

}  // namespace qtx
