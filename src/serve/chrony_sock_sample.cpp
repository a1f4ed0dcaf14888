// Writing the SOCK datagram field by field, so the layout does not depend on this build's structs.
#include "chrony_sock_sample.h"

#include <bit>
#include <cstring>

namespace qtx::serve {
namespace {

static_assert(std::endian::native == std::endian::little, "the datagram is written little-endian");

template <typename T>
void Put(std::array<uint8_t, kSockSampleLength>& out, std::size_t at, T value) {
  std::memcpy(out.data() + at, &value, sizeof value);
}

}  // namespace

std::array<uint8_t, kSockSampleLength> EncodeSockSample(const TimeSample& sample) {
  std::array<uint8_t, kSockSampleLength> out{};
  const auto [seconds, ns] = SplitUnixNs(sample.localUnixNs);
  // The datagram's local time has only microseconds: the offset is taken from that truncated
  // time, so the nanoseconds cut off are not lost but moved into the offset.
  const int64_t micros = ns / 1000;
  const int64_t truncatedLocalNs = seconds * kNsPerSecond + micros * 1000;
  const double offset = static_cast<double>(sample.referenceUnixNs - truncatedLocalNs) /
                        static_cast<double>(kNsPerSecond);
  Put<int64_t>(out, 0, seconds);
  Put<int64_t>(out, 8, micros);
  Put<double>(out, 16, offset);
  Put<int32_t>(out, 24, 0);
  Put<int32_t>(out, 28, static_cast<int32_t>(sample.leap));
  Put<int32_t>(out, 32, 0);
  Put<uint32_t>(out, 36, kSockSampleMagic);
  return out;
}

}  // namespace qtx::serve
