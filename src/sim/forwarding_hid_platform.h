// A HID platform that hands every call on to another one, for wrappers that watch or replace
// only some calls (scripted reads, counters) and leave the rest to the simulated bus.
#pragma once

#include "device/hid_platform.h"

namespace qtx::sim {

class ForwardingHidPlatform : public HidPlatform {
 public:
  // inner must outlive this platform.
  explicit ForwardingHidPlatform(HidPlatform& inner) : inner_(inner) {}

  std::vector<std::string> PresentInterfaces() override { return inner_.PresentInterfaces(); }
  std::vector<OpenFailure> OpenFailures() const override { return inner_.OpenFailures(); }
  Handle Open(const std::string& path, bool overlapped) override {
    return inner_.Open(path, overlapped);
  }
  bool GetAttributes(Handle h, HidAttributes& a) override { return inner_.GetAttributes(h, a); }
  bool GetSerialNumberString(Handle h, std::span<uint8_t> b) override {
    return inner_.GetSerialNumberString(h, b);
  }
  bool GetManufacturerString(Handle h, std::span<uint8_t> b) override {
    return inner_.GetManufacturerString(h, b);
  }
  bool GetProductString(Handle h, std::span<uint8_t> b) override {
    return inner_.GetProductString(h, b);
  }
  bool GetCapabilities(Handle h, HidCapabilities& c) override {
    return inner_.GetCapabilities(h, c);
  }
  bool GetFeature(Handle h, std::span<uint8_t> b) override { return inner_.GetFeature(h, b); }
  bool SetFeature(Handle h, std::span<const uint8_t> r) override {
    return inner_.SetFeature(h, r);
  }
  bool Read(Handle h, std::span<uint8_t> b, uint32_t& n) override { return inner_.Read(h, b, n); }
  bool ReadQueued(Handle h, std::span<uint8_t> b, uint32_t& n) override {
    return inner_.ReadQueued(h, b, n);
  }
  bool Close(Handle h) override { return inner_.Close(h); }
  bool InterfacesMayHaveChanged() override { return inner_.InterfacesMayHaveChanged(); }
  std::string LastFailure() const override { return inner_.LastFailure(); }

 protected:
  HidPlatform& Inner() { return inner_; }

 private:
  HidPlatform& inner_;
};

}  // namespace qtx::sim
