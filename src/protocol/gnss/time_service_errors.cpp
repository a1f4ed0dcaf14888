// What the desktop's time service means by each error reply.
#include "gnss/time_service_errors.h"

#include <array>
#include <utility>

namespace qtx {

// Looks a D-Bus error name up in a fixed table and returns how the reply is to be taken together
// with the outcome to report; a name without a row counts as a plain refusal.
TimeServiceErrorMeaning MeaningOfTimeServiceError(std::string_view errorName) {
  using R = TimeServiceReply;
  using O = ClockOutcome;
  // The size must follow the rows: one row too many does not compile, one too few leaves an entry
  // with an empty name.
  static constexpr std::array<std::pair<std::string_view, TimeServiceErrorMeaning>, 11> kTable = {{
      {"org.freedesktop.DBus.Error.InteractiveAuthorizationRequired",
       {R::Refused, O::AuthorizationRequired}},
      // A dismissed password prompt and a refused right both come back as access denied.
      {"org.freedesktop.DBus.Error.AccessDenied", {R::Refused, O::NotAuthorized}},
      {"org.freedesktop.DBus.Error.AuthFailed", {R::Refused, O::NotAuthorized}},
      {"org.freedesktop.PolicyKit1.Error.NotAuthorized", {R::Refused, O::NotAuthorized}},
      {"org.freedesktop.PolicyKit1.Error.Cancelled", {R::Refused, O::NotAuthorized}},
      {"org.freedesktop.timedate1.AutomaticTimeSyncEnabled",
       {R::Refused, O::AutomaticSyncEnabled}},
      {"org.freedesktop.DBus.Error.ServiceUnknown", {R::NoService, O::Failed}},
      {"org.freedesktop.DBus.Error.NameHasNoOwner", {R::NoService, O::Failed}},
      {"org.freedesktop.DBus.Error.UnknownObject", {R::NoService, O::Failed}},
      {"org.freedesktop.DBus.Error.NoServer", {R::NoBus, O::BusUnreachable}},
      {"org.freedesktop.DBus.Error.Disconnected", {R::NoBus, O::BusUnreachable}},
  }};
  for (const auto& [name, meaning] : kTable) {
    // The whole name must match, case included; no name occurs twice, so row order does not
    // matter.
    if (name == errorName) return meaning;
  }
  // Refused, not NoService or NoBus, so an unknown error never permits setting the clock directly.
  return {R::Refused, O::Failed};
}

}  // namespace qtx
