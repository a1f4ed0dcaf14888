// Whether the host clock is synchronised to a time source, as calibrate needs it to be: the
// kernel's view (adjtimex, STA_UNSYNC), and where the kernel says no, chronyd's own view.
#pragma once

#include <optional>
#include <string>

namespace qtx::ctl {

// The reason the clock counts as not synchronised; nullopt when it is synchronised.
std::optional<std::string> HostClockUnsynchronisedReason();

// From the text of `chronyc -n tracking`: true when chronyd follows a source (its leap status is
// anything but "Not synchronised" and its reference is not its own local clock).
bool ChronyTrackingSynchronised(const std::string& trackingText);

}  // namespace qtx::ctl
