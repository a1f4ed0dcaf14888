// events --follow without a service: the command reads the device itself and builds its event
// timeline as serve would, until interrupted; waits for the device while it is unplugged.
#pragma once

#include <functional>
#include <memory>

#include "ctl_context.h"
#include "device_session.h"
#include "events/clock_timeline.h"

namespace qtx::ctl {

// print gets each update and says whether the output still takes lines.
void WatchDeviceEvents(CtlContext& context, std::unique_ptr<DeviceSession> device,
                       const std::function<bool(const events::EventUpdate&)>& print,
                       events::TimelineOptions options = {});

}  // namespace qtx::ctl
