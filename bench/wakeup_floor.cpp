// The floor of a 10 Hz search on this host: a process that only wakes every 100 ms and sleeps
// again, with no event loop and no work. bench/process.sh measures it beside the window, so the
// share of a core that waking alone costs here is known in the same run. Ends on any signal.
#include <poll.h>

int main() {
  constexpr int kIntervalMs = 100;  // the window's search interval
  for (;;) poll(nullptr, 0, kIntervalMs);
}
