// The pause between consecutive device requests: a plain sleep of the window's thread.
#pragma once

namespace qtx {

class Sleeper {
 public:
  virtual ~Sleeper() = default;
  // Pauses the calling thread for milliseconds; processes no window events.
  virtual void Sleep(int milliseconds) = 0;
};

// Sleeps the real thread.
class ThreadSleeper final : public Sleeper {
 public:
  void Sleep(int milliseconds) override;
};

}  // namespace qtx
