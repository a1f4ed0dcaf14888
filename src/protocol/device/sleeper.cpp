// The real pause: the window's thread sleeps.
#include "device/sleeper.h"

#include <chrono>
#include <thread>

namespace qtx {

void ThreadSleeper::Sleep(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace qtx
