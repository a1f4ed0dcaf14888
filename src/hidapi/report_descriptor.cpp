// Walks the items of a HID report descriptor and sums the report sizes per report type and ID.
#include "report_descriptor.h"

#include <array>
#include <cstddef>
#include <limits>

namespace qtx {
namespace {

// Walks a HID report descriptor once from front to back and sums the bits its main items declare
// for each report type and ID. ParseReportDescriptor holds the state of the walk: global items
// change a GlobalState that lasts until it is changed or popped, local items fill a LocalState
// that the next main item clears, and main items read both. ReportBits collects the sums and turns
// them into byte lengths after the walk. Malformed input ends the walk with an empty result, so a
// half-filled summary is never returned.
enum class ItemType : uint8_t { kMain = 0, kGlobal = 1, kLocal = 2, kReserved = 3 };

namespace main_tag {
inline constexpr uint8_t kInput = 0x8;
inline constexpr uint8_t kOutput = 0x9;
inline constexpr uint8_t kCollection = 0xA;
inline constexpr uint8_t kFeature = 0xB;
inline constexpr uint8_t kEndCollection = 0xC;
}  // namespace main_tag

namespace global_tag {
inline constexpr uint8_t kUsagePage = 0x0;
inline constexpr uint8_t kReportSize = 0x7;
inline constexpr uint8_t kReportId = 0x8;
inline constexpr uint8_t kReportCount = 0x9;
inline constexpr uint8_t kPush = 0xA;
inline constexpr uint8_t kPop = 0xB;
}  // namespace global_tag

namespace local_tag {
inline constexpr uint8_t kUsage = 0x0;
}  // namespace local_tag

inline constexpr uint8_t kLongItemPrefix = 0xFE;
// Size of the fixed stack in ParseReportDescriptor: a 17th Push with no Pop in between is refused
// instead of written past its end.
inline constexpr std::size_t kMaxPushDepth = 16;
inline constexpr std::size_t kReportIdCount = 256;
inline constexpr uint64_t kMaxBits = std::numeric_limits<uint64_t>::max();

struct ShortItem {
  ItemType type = ItemType::kMain;
  uint8_t tag = 0;
  uint8_t size = 0;  // data bytes: 0, 1, 2 or 4
  uint32_t data = 0;
};

struct GlobalState {
  uint16_t usagePage = 0;
  uint32_t reportSize = 0;
  uint32_t reportCount = 0;
  uint8_t reportId = 0;  // 0: the descriptor's reports carry no ID
};

struct LocalState {
  bool hasUsage = false;
  bool usageHasPage = false;  // a 4-byte Usage carries its own page in the high half
  uint16_t usagePage = 0;
  uint16_t usage = 0;
};

enum class ReportType : std::size_t { kInput = 0, kOutput = 1, kFeature = 2 };

class ReportBits {
 public:
  void Add(ReportType type, uint8_t reportId, uint64_t bits) {
    auto& total = bits_[Index(type)][reportId];
    // Saturates instead of wrapping, so a huge sum cannot turn into a small one that Length()
    // would accept.
    total = (bits > kMaxBits - total) ? kMaxBits : total + bits;
    // Set even when bits is 0: a type whose items declare no bits then has length 1, the ID byte,
    // and not 0.
    present_[Index(type)] = true;
  }

  // The class driver's length: largest report in whole bytes plus the ID byte; empty on overflow.
  std::optional<uint16_t> Length(ReportType type) const {
    if (!present_[Index(type)]) return uint16_t{0};
    uint64_t largest = 0;
    for (uint64_t total : bits_[Index(type)]) {
      if (total > largest) largest = total;
    }
    // Rounds up without adding to largest first, which would wrap when the sum is saturated. 12
    // bits make 1 + 1 = 2 bytes, and the ID byte brings the length to 3.
    const uint64_t bytes = largest / 8 + (largest % 8 != 0 ? 1 : 0);
    // The limit itself is refused because the ID byte is still to be added: 65534 bytes give
    // 65535, the largest length that fits.
    if (bytes >= std::numeric_limits<uint16_t>::max()) return std::nullopt;
    return static_cast<uint16_t>(bytes + 1);
  }

 private:
  static constexpr std::size_t Index(ReportType type) { return static_cast<std::size_t>(type); }

  // Row 0 of each type collects the reports without an ID. With 256 rows, every uint8_t is a valid
  // index.
  std::array<std::array<uint64_t, kReportIdCount>, 3> bits_{};
  std::array<bool, 3> present_{};
};

constexpr uint8_t DataSize(uint8_t prefix) {
  constexpr std::array<uint8_t, 4> kSizes = {0, 1, 2, 4};
  return kSizes[prefix & 0x3];
}

}  // namespace

std::optional<ReportDescriptorSummary> ParseReportDescriptor(std::span<const uint8_t> descriptor) {
  ReportDescriptorSummary summary;
  ReportBits reportBits;
  GlobalState global;
  std::array<GlobalState, kMaxPushDepth> pushed{};
  std::size_t pushDepth = 0;
  LocalState local;
  std::size_t collectionDepth = 0;
  bool topLevelSeen = false;

  std::size_t pos = 0;
  while (pos < descriptor.size()) {
    const uint8_t prefix = descriptor[pos];
    // Bytes after the prefix. The checks below compare sizes with this instead of adding to pos,
    // and pos < size() keeps it from wrapping.
    const std::size_t remaining = descriptor.size() - pos - 1;

    // Must come before the short-item decoding, which would take 0xFE for a reserved item with two
    // data bytes and then read the long item's data as items.
    if (prefix == kLongItemPrefix) {
      // Long items carry no meaning for report sizes: skip the size byte, tag byte and data.
      if (remaining < 2) return std::nullopt;
      const std::size_t dataSize = descriptor[pos + 1];
      if (remaining - 2 < dataSize) return std::nullopt;
      pos += 3 + dataSize;
      continue;
    }

    ShortItem item;
    // Example: prefix 0x75 is type 1 (global), tag 7 and size 1, so 0x75 0x08 sets the report size
    // to 8 bits.
    item.type = static_cast<ItemType>((prefix >> 2) & 0x3);
    item.tag = static_cast<uint8_t>(prefix >> 4);
    item.size = DataSize(prefix);
    if (remaining < item.size) return std::nullopt;
    for (uint8_t i = 0; i < item.size; ++i) {
      // Data is little-endian: 0x34 0x12 gives 0x1234. An item without data bytes keeps the value
      // 0.
      item.data |= static_cast<uint32_t>(descriptor[pos + 1 + i]) << (8 * i);
    }
    pos += 1 + item.size;

    switch (item.type) {
      case ItemType::kMain: {
        // Widened before multiplying: the product of two 32-bit values fits in 64 bits but not in
        // 32.
        const uint64_t bits = static_cast<uint64_t>(global.reportSize) * global.reportCount;
        switch (item.tag) {
          case main_tag::kInput:
            reportBits.Add(ReportType::kInput, global.reportId, bits);
            break;
          case main_tag::kOutput:
            reportBits.Add(ReportType::kOutput, global.reportId, bits);
            break;
          case main_tag::kFeature:
            reportBits.Add(ReportType::kFeature, global.reportId, bits);
            break;
          case main_tag::kCollection:
            if (collectionDepth == 0 && !topLevelSeen) {
              topLevelSeen = true;
              // The global page is read here and not at the Usage item, so a Usage Page that
              // follows a 2-byte Usage still applies. A 4-byte Usage of 0x00010006 gives page 1
              // and usage 6.
              summary.usagePage = local.usageHasPage ? local.usagePage : global.usagePage;
              summary.usage = local.usage;
            }
            ++collectionDepth;
            if (summary.collectionCount < std::numeric_limits<uint16_t>::max()) {
              ++summary.collectionCount;
            }
            break;
          case main_tag::kEndCollection:
            if (collectionDepth == 0) return std::nullopt;
            --collectionDepth;
            break;
          default:
            break;  // reserved main tags carry no report data
        }
        // Runs after every main item, reserved tags included; otherwise a usage meant for one item
        // would be taken by a later collection.
        local = LocalState{};
        break;
      }
      case ItemType::kGlobal:
        switch (item.tag) {
          case global_tag::kUsagePage:
            global.usagePage = static_cast<uint16_t>(item.data);
            break;
          case global_tag::kReportSize:
            global.reportSize = item.data;
            break;
          case global_tag::kReportCount:
            global.reportCount = item.data;
            break;
          case global_tag::kReportId:
            if (item.data == 0 || item.data >= kReportIdCount) return std::nullopt;
            global.reportId = static_cast<uint8_t>(item.data);
            summary.usesReportIds = true;
            break;
          case global_tag::kPush:
            if (pushDepth == pushed.size()) return std::nullopt;
            // The report ID is saved with the rest, so a Pop can bring back ID 0. usesReportIds
            // lies outside this state and stays set.
            pushed[pushDepth++] = global;
            break;
          case global_tag::kPop:
            if (pushDepth == 0) return std::nullopt;
            global = pushed[--pushDepth];
            break;
          default:
            break;  // logical and physical ranges, units: no effect on lengths
        }
        break;
      case ItemType::kLocal:
        if (item.tag == local_tag::kUsage && !local.hasUsage) {
          // A collection takes the first usage of its local set.
          local.hasUsage = true;
          local.usage = static_cast<uint16_t>(item.data & 0xFFFF);
          local.usageHasPage = item.size == 4;
          local.usagePage = static_cast<uint16_t>(item.data >> 16);
        }
        break;
      case ItemType::kReserved:
        break;
    }
  }

  // Only collections have to balance at the end; a Push without its Pop is accepted.
  if (collectionDepth != 0) return std::nullopt;

  const auto input = reportBits.Length(ReportType::kInput);
  const auto output = reportBits.Length(ReportType::kOutput);
  const auto feature = reportBits.Length(ReportType::kFeature);
  if (!input || !output || !feature) return std::nullopt;
  summary.lengths = ReportLengths{*input, *output, *feature};
  return summary;
}

std::optional<ReportLengths> ParseReportLengths(std::span<const uint8_t> descriptor) {
  const auto summary = ParseReportDescriptor(descriptor);
  if (!summary) return std::nullopt;
  return summary->lengths;
}

}  // namespace qtx
