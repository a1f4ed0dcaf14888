// Builds the benchmark capture from the simulator's own NAV payload encoders and UBX framing.
#include "capture.h"

#include <cstdio>
#include <string>

#include "nav_solution.h"
#include "seeded_noise.h"
#include "ubx_encoder.h"

namespace qtx::bench {

namespace {

// Builds a byte stream one simulated second at a time: a solution is made, encoded as three
// navigation frames, some damaged on purpose, and followed by ACKs, NMEA lines, filler and noise.
// All variation comes from one counter that starts at zero in the builder and is passed by
// reference to every draw, so equal arguments give equal bytes. Adding, dropping or reordering a
// draw changes everything after it. The packing functions then lay such a stream out as input
// reports.
constexpr uint64_t kSeed = 7308;
constexpr uint8_t kSyncPairB5 = 0xB5;
constexpr uint8_t kSyncPair62 = 0x62;

uint64_t Draw(uint64_t& counter) { return sim::Mix64(kSeed ^ (counter++ * 0x9E3779B97F4A7C15ULL)); }

void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// The checksum is the XOR of the characters between "$" and "*", written as two hex digits; the
// tail needs six bytes with its terminator.
std::string NmeaSentence(const std::string& body) {
  uint8_t sum = 0;
  for (char c : body) sum ^= static_cast<uint8_t>(c);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
  return "$" + body + tail;
}

sim::NavSolution Solution(int epoch, uint64_t& counter) {
  sim::NavSolution s;
  // 378318 s is four days, 9 h 5 min 18 s into the GPS week: 09:05:00 UTC plus the 18 leap
  // seconds.
  s.iTow = 378318000u + static_cast<uint32_t>(epoch) * 1000u;
  s.utc = {2024, 3, 7, 9, static_cast<uint8_t>(5 + epoch / 60), static_cast<uint8_t>(epoch % 60),
           0};
  s.valid = 0x37;
  s.fix = true;
  s.fixType = 3;
  s.flags = 0x01;
  s.position = sim::ReceiverPosition::FromDegrees(51.4778161, -0.0014670, 91.378, 45.678);
  s.position.lat += static_cast<int32_t>(Draw(counter) % 200) - 100;
  s.nano = static_cast<int32_t>(Draw(counter) % 2000) - 1000;
  s.clkDNsPerS = static_cast<int32_t>(Draw(counter) % 80) - 40;
  // Runs from 20 at epoch 0 to 40 at epoch 20, then starts again at 20, so the NAV-SAT length
  // keeps changing.
  const int satellites = 20 + epoch % 21;
  for (int n = 0; n < satellites; ++n) {
    sim::SatelliteReport sat;
    sat.gnssId = static_cast<uint8_t>(n % 4);
    sat.svId = static_cast<uint8_t>(1 + n);
    sat.cno = static_cast<uint8_t>(15 + Draw(counter) % 35);
    sat.elev = static_cast<int8_t>(Draw(counter) % 95) - 5;
    sat.azim = static_cast<int16_t>(Draw(counter) % 360);
    sat.flags = (n % 3 != 0) ? sim::SatelliteReport::kFlagUsed | 0x07 : 0x04;
    s.satellites.push_back(sat);
  }
  return s;
}

// With everyFew off, frames are still damaged, but by a one in a hundred draw instead of by epoch
// number.
struct Damage {
  bool everyFew = true;         // the fixed pattern of the ordinary capture
  bool falseSyncPairs = false;  // false sync pairs in the line noise
};

std::vector<uint8_t> BuildCapture(int epochs, CaptureStats* stats, uint8_t navClass,
                                  const Damage& damage) {
  // Counts are added to the caller's struct without clearing it first.
  CaptureStats local;
  CaptureStats& st = stats != nullptr ? *stats : local;
  std::vector<uint8_t> out;
  uint64_t counter = 0;
  for (int epoch = 0; epoch < epochs; ++epoch) {
    const sim::NavSolution s = Solution(epoch, counter);
    std::vector<uint8_t> pvt = sim::ubx::EncodeFrame(navClass, 0x07, sim::NavPvtPayload(s));
    // The fixed pattern makes no draw; damaged(7, 3) hits epochs 3, 10, 17 and so on. The other
    // mode ignores both arguments and uses up one draw per call.
    const auto damaged = [&](int every, int phase) {
      return damage.everyFew ? epoch % every == phase : Draw(counter) % 100 == 0;
    };
    if (damaged(7, 3)) {
      // A bit flipped on the way: the frame fails its checksum.
      pvt[6 + Draw(counter) % 92] ^= 0x10;
      ++st.corrupted;
    } else {
      ++st.frames;
    }
    Append(out, pvt);
    std::vector<uint8_t> clock = sim::ubx::EncodeFrame(navClass, 0x22, sim::NavClockPayload(s));
    // The order of the test matters: the ordinary capture stops at the first half and draws
    // nothing here. The offset skips the 6 header bytes and stays within the 20 payload bytes.
    if (!damage.everyFew && Draw(counter) % 100 == 0) {
      clock[6 + Draw(counter) % 20] ^= 0x04;
      ++st.corrupted;
    } else {
      ++st.frames;
    }
    Append(out, clock);
    std::vector<uint8_t> sat = sim::ubx::EncodeFrame(navClass, 0x35, sim::NavSatPayload(s));
    // At epoch 5, 25 satellites make a 316-byte frame, cut to 158. The ACK written next falls into
    // the missing part, yet is still counted in frames, which tells what was written, not what a
    // parser finds.
    if (damaged(11, 5)) {
      // Cut short by a lost report: the next frame's sync bytes land in its payload.
      sat.resize(sat.size() / 2);
      ++st.corrupted;
    } else {
      ++st.frames;
    }
    Append(out, sat);
    if (epoch % 5 == 0) {
      const std::vector<uint8_t> ack = {0x06, 0x01};
      Append(out, sim::ubx::EncodeFrame(0x05, 0x01, ack));
      ++st.frames;
    }
    if (epoch % 2 == 0) {
      const std::string line =
          NmeaSentence("GNGGA,0905" + std::to_string(10 + epoch % 50) +
                       ".00,5128.66897,N,00000.08802,W,1,12,0.87,45.7,M,45.5,M,,");
      out.insert(out.end(), line.begin(), line.end());
      ++st.nmeaLines;
    }
    // Idle filler, then line noise with the odd lone sync byte in it. A false sync pair would
    // swallow up to 32 KB as the payload of a length read from noise: none is made.
    const std::size_t filler = 10 + Draw(counter) % 40;
    out.insert(out.end(), filler, uint8_t{0xFF});
    const std::size_t noise = Draw(counter) % 48;
    for (std::size_t i = 0; i < noise; ++i) {
      // A 0x62 after 0xB5 would complete a sync pair, so it becomes 0x63. A 0xB5 in last place
      // becomes 0xB4: before the next frame's own 0xB5 0x62 it would make a scanner like the
      // baseline reject the second 0xB5 and miss that frame.
      auto byte = i % 13 == 0 ? uint8_t{0xB5} : static_cast<uint8_t>(Draw(counter));
      if (byte == 0x62 && out.back() == 0xB5) byte = 0x63;
      if (byte == 0xB5 && i + 1 == noise) byte = 0xB4;
      out.push_back(byte);
    }
    st.garbageBytes += filler + noise;
    // Class and id stay below 0xFF and the length below 0x8000, since the baseline scanner drops a
    // header outside these limits at once. Braced values are evaluated left to right, which keeps
    // the draws in order.
    if (damage.falseSyncPairs && Draw(counter) % 100 == 0) {
      // A sync pair in the noise and a header after it: any class and id, a length of up to
      // 32 KB that would swallow the frames behind it.
      out.insert(out.end(), {kSyncPairB5, kSyncPair62, static_cast<uint8_t>(Draw(counter) % 0xFF),
                             static_cast<uint8_t>(Draw(counter) % 0xFF),
                             static_cast<uint8_t>(Draw(counter)),
                             static_cast<uint8_t>(Draw(counter) % 0x80)});
      st.garbageBytes += 6;
    }
  }
  return out;
}

}  // namespace

std::vector<uint8_t> MakeReceiverCapture(int epochs, CaptureStats* stats, uint8_t navClass) {
  return BuildCapture(epochs, stats, navClass, Damage{});
}

std::vector<uint8_t> MakeNoisyReceiverCapture(int epochs, CaptureStats* stats) {
  return BuildCapture(epochs, stats, 0x01, Damage{false, true});
}

const std::vector<uint8_t>& LargeCapture() {
  static const std::vector<uint8_t> capture = MakeReceiverCapture(kLargeCaptureEpochs);
  return capture;
}

const std::vector<uint8_t>& LargeNoisyCapture(CaptureStats* stats) {
  // Kept beside the capture so that a later call can still get the counts when the first one
  // passed null.
  static CaptureStats made;
  static const std::vector<uint8_t> capture = MakeNoisyReceiverCapture(kLargeCaptureEpochs, &made);
  if (stats != nullptr) *stats = made;
  return capture;
}

std::vector<uint8_t> PackIntoReports(const std::vector<uint8_t>& capture) {
  // Rounds up: 100 bytes give two reports, the second with 38 bytes of capture and 24 of filler.
  const std::size_t reports =
      (capture.size() + kReceiverBytesPerReport - 1) / kReceiverBytesPerReport;
  std::vector<uint8_t> out(reports * kReportLength, 0);
  for (std::size_t r = 0; r < reports; ++r) {
    uint8_t* report = out.data() + r * kReportLength;
    report[1] = 0x05;
    // The count is 62 even in the last report, so its padding is read as receiver bytes too.
    report[2] = static_cast<uint8_t>(kReceiverBytesPerReport);
    for (std::size_t i = 0; i < kReceiverBytesPerReport; ++i) {
      const std::size_t at = r * kReceiverBytesPerReport + i;
      report[3 + i] = at < capture.size() ? capture[at] : uint8_t{0xFF};
    }
  }
  return out;
}

// Moves offset on by 12,400 bytes modulo the capture size, so successive calls continue the
// stream. The capture must not be empty and offset must lie inside it.
std::vector<uint8_t> FullRead(const std::vector<uint8_t>& capture, std::size_t& offset) {
  std::vector<uint8_t> read(kReportLength * kReportsPerFullRead, 0);
  for (std::size_t r = 0; r < kReportsPerFullRead; ++r) {
    uint8_t* report = read.data() + r * kReportLength;
    report[kReportStatusByte] = kStatusSignalOkBit | kStatusAntennaOkBit;
    report[kReportDataPresentByte] = static_cast<uint8_t>(kReceiverBytesPerReport);
    for (std::size_t i = 0; i < kReceiverBytesPerReport; ++i) {
      report[kReportFirstReceiverByte + i] = capture[offset];
      offset = (offset + 1) % capture.size();
    }
  }
  return read;
}

}  // namespace qtx::bench
