// The FunctionFS side of the gadget: the mount, ep0 with its events and control requests, and ep1.
#pragma once

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <span>
#include <string>
#include <thread>

#include "gadget_device.h"
#include "hid_control.h"
#include "unique_fd.h"

namespace qtx::gadget {

// Mounts FunctionFS for one function instance at dir (made if missing) while it lives.
class FunctionFsMount {
 public:
  FunctionFsMount(const std::string& function, std::filesystem::path dir);
  ~FunctionFsMount();
  FunctionFsMount(const FunctionFsMount&) = delete;
  FunctionFsMount& operator=(const FunctionFsMount&) = delete;

  const std::filesystem::path& Dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
  bool madeDir_ = false;
};

// Feeds the host's interrupt IN endpoint from the device's input reports, on its own thread.
// A blocked write is interrupted with SIGUSR1 when it stops.
class InputPump {
 public:
  InputPump(UniqueFd ep1, GadgetDevice& device);
  ~InputPump();
  InputPump(const InputPump&) = delete;
  InputPump& operator=(const InputPump&) = delete;

  void Enable();
  void Disable();
  std::size_t PacketsSent() const { return sent_; }

 private:
  void Run();
  bool WaitEnabled();

  UniqueFd ep1_;
  GadgetDevice& device_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool enabled_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<bool> finished_{false};
  std::atomic<std::size_t> sent_{0};
  std::thread thread_;
};

// ep0: takes the descriptors on construction, then serves events until stop is set.
class Endpoint0 {
 public:
  Endpoint0(const std::filesystem::path& mountDir, std::span<const uint8_t> reportDescriptor);

  // ep1 exists once the descriptors are in.
  UniqueFd OpenEp1(const std::filesystem::path& mountDir) const;

  // Reads events and answers setup requests until stop becomes non-zero (a signal interrupts the wait).
  void Serve(HidControl& control, InputPump& pump, const volatile std::sig_atomic_t& stop);

 private:
  void AnswerSetup(HidControl& control, const SetupRequest& request);

  UniqueFd ep0_;
};

}  // namespace qtx::gadget
