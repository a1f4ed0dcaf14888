// A platform on the simulated bus whose get-feature requests fail from a given one on, with a
// reason worded as the hidapi backend words one (the call, then what the system said).
#pragma once

#include <string>

#include "forwarding_hid_platform.h"

namespace qtx::testing {

inline constexpr char kStalledGetFeature[] = "hid_get_feature_report: Broken pipe";

class RefusingGetFeature : public sim::ForwardingHidPlatform {
 public:
  // Requests number refuseFrom (1 for the first) and later ones fail.
  RefusingGetFeature(HidPlatform& bus, int refuseFrom)
      : ForwardingHidPlatform(bus), refuseFrom_(refuseFrom) {}

  bool GetFeature(Handle handle, std::span<uint8_t> buffer) override {
    refused_ = ++requests_ >= refuseFrom_;
    return !refused_ && ForwardingHidPlatform::GetFeature(handle, buffer);
  }
  std::string LastFailure() const override {
    return refused_ ? kStalledGetFeature : ForwardingHidPlatform::LastFailure();
  }
  // Lets every later request through.
  void Answer() { refuseFrom_ = 1 << 30; }

 private:
  int refuseFrom_;
  int requests_ = 0;
  bool refused_ = false;
};

}  // namespace qtx::testing
