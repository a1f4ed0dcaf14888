#include "events/state_folder.h"

namespace qtx::events {

std::string ServiceStateFolder(
    const std::function<std::optional<std::string>(const char*)>& environment) {
  if (const auto state = environment("STATE_DIRECTORY"); state && !state->empty())
    return state->substr(0, state->find(':'));
  // XDG_STATE_HOME counts only when absolute; a relative value is ignored, as XDG asks.
  if (const auto xdg = environment("XDG_STATE_HOME"); xdg && !xdg->empty() && xdg->front() == '/')
    return *xdg + "/qtx-gpsdo";
  if (const auto home = environment("HOME"); home && !home->empty())
    return *home + "/.local/state/qtx-gpsdo";
  return {};
}

}  // namespace qtx::events
