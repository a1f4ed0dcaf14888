// Reading receiver recordings: the plain byte stream cut at its epochs, and the report log.
#include "receiver_recording.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <memory>
#include <string_view>

#include "device/input_report_fields.h"
#include "gnss/nav_messages.h"
#include "gnss/ubx_parser.h"

namespace qtx::sim {

namespace {

constexpr uint32_t kMsPerWeek = 604800000;
constexpr int64_t kLongestEpochGapMs = 60000;  // a longer jump is taken for a gap in the file
constexpr std::size_t kLargestPiece = 4096;    // under the device's receiver buffer
constexpr std::size_t kUbxFrameOverhead = 8;   // sync pair, class, id, length, checksum pair

// NAV messages whose first field is the iTOW of their epoch.
bool StartsWithItow(uint8_t messageId) {
  static constexpr std::array<uint8_t, 18> kIds = {0x01, 0x02, 0x03, 0x04, 0x06, 0x07,
                                                   0x11, 0x12, 0x20, 0x21, 0x22, 0x26,
                                                   0x30, 0x31, 0x32, 0x35, 0x43, 0x61};
  return std::find(kIds.begin(), kIds.end(), messageId) != kIds.end();
}

// Appends bytes at atMs, in pieces of at most kLargestPiece.
void AddPiece(ReceiverRecording& recording, int64_t atMs, std::span<const uint8_t> bytes,
              bool signal) {
  while (!bytes.empty()) {
    const std::size_t n = std::min(bytes.size(), kLargestPiece);
    recording.pieces.push_back(RecordedPiece{
        atMs, std::vector<uint8_t>(bytes.begin(), bytes.begin() + n), signal, std::nullopt});
    bytes = bytes.subspan(n);
  }
}

std::span<const uint8_t> SkipCommentLines(std::span<const uint8_t> content) {
  while (!content.empty() && content.front() == '#') {
    const auto end = std::find(content.begin(), content.end(), '\n');
    content = content.subspan(static_cast<std::size_t>(end - content.begin()) +
                              (end == content.end() ? 0 : 1));
  }
  return content;
}

struct NmeaSentence {
  std::size_t start = 0;             // where its '$' is
  std::optional<int64_t> timeOfDayMs;  // the UTC time of GGA, RMC, GLL and ZDA
};

// "hhmmss" or "hhmmss.ss" as milliseconds of the day.
std::optional<int64_t> NmeaTimeOfDay(std::string_view field) {
  if (field.size() < 6) return std::nullopt;
  int64_t hhmmss = 0;
  for (std::size_t i = 0; i < 6; ++i) {
    if (field[i] < '0' || field[i] > '9') return std::nullopt;
    hhmmss = hhmmss * 10 + (field[i] - '0');
  }
  int64_t ms = 0;
  int64_t scale = 100;
  if (field.size() > 6 && field[6] == '.') {
    for (std::size_t i = 7; i < field.size() && scale > 0; ++i, scale /= 10) {
      if (field[i] < '0' || field[i] > '9') return std::nullopt;
      ms += (field[i] - '0') * scale;
    }
  }
  const int64_t h = hhmmss / 10000, m = hhmmss / 100 % 100, sec = hhmmss % 100;
  if (h > 23 || m > 59 || sec > 60) return std::nullopt;
  return ((h * 60 + m) * 60 + sec) * 1000 + ms;
}

// Every NMEA sentence whose checksum matches: "$...*HH".
std::vector<NmeaSentence> NmeaSentences(std::span<const uint8_t> stream) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::vector<NmeaSentence> sentences;
  for (std::size_t start = 0; start < stream.size(); ++start) {
    if (stream[start] != '$') continue;
    uint8_t sum = 0;
    for (std::size_t i = start + 1; i + 2 < stream.size() && i - start < 100; ++i) {
      const uint8_t c = stream[i];
      if (c == '*') {
        if (i == start + 1 || stream[i + 1] != kHex[sum >> 4] || stream[i + 2] != kHex[sum & 0x0F]) {
          break;
        }
        const std::string_view body(reinterpret_cast<const char*>(stream.data()) + start + 1,
                                    i - start - 1);
        std::vector<std::string_view> fields;
        for (std::size_t from = 0;;) {
          const std::size_t comma = body.find(',', from);
          fields.push_back(body.substr(from, comma == std::string_view::npos ? comma : comma - from));
          if (comma == std::string_view::npos) break;
          from = comma + 1;
        }
        NmeaSentence sentence{start, std::nullopt};
        const std::string_view type = fields[0].size() >= 5 ? fields[0].substr(2) : std::string_view();
        const std::size_t timeField = type == "GLL" ? 5 : 1;
        if ((type == "GGA" || type == "RMC" || type == "GLL" || type == "ZDA") &&
            fields.size() > timeField) {
          sentence.timeOfDayMs = NmeaTimeOfDay(fields[timeField]);
        }
        sentences.push_back(sentence);
        start = i + 2;
        break;
      }
      if (c < 0x20 || c > 0x7E || c == '$') break;
      sum = static_cast<uint8_t>(sum ^ c);
    }
  }
  return sentences;
}

// A stream without UBX epochs cut before every NMEA sentence whose time differs from the one
// before, each piece at that time from the first.
ReceiverRecording ParseNmeaStream(std::span<const uint8_t> stream,
                                  const std::vector<NmeaSentence>& sentences) {
  constexpr int64_t kMsPerDay = 86400000;
  ReceiverRecording recording;
  std::optional<int64_t> time;
  int64_t atMs = 0;
  int64_t gapMs = recording.periodMs;
  std::size_t pieceStart = 0;
  for (const NmeaSentence& sentence : sentences) {
    if (!sentence.timeOfDayMs) continue;
    if (time && *sentence.timeOfDayMs != *time) {
      const int64_t step = (*sentence.timeOfDayMs + kMsPerDay - *time) % kMsPerDay;
      if (step > 0 && step <= kLongestEpochGapMs) gapMs = step;
      AddPiece(recording, atMs, stream.subspan(pieceStart, sentence.start - pieceStart), true);
      pieceStart = sentence.start;
      atMs += gapMs;
    }
    time = sentence.timeOfDayMs;
  }
  AddPiece(recording, atMs, stream.subspan(pieceStart), true);
  recording.periodMs = gapMs;
  return recording;
}

// The stream cut before the first message of every epoch, each piece at its epoch's iTOW from
// the first; what comes before the first epoch goes with it. Frames counts the UBX frames,
// epochs the NAV iTOWs met.
ReceiverRecording ParseByteStream(std::span<const uint8_t> stream, std::size_t& frames,
                                  std::size_t& epochs) {
  ReceiverRecording recording;
  const auto parser = std::make_unique<UbxFrameState>();
  ResetUbxParser(*parser);
  std::optional<uint32_t> itow;
  int64_t atMs = 0;
  int64_t gapMs = recording.periodMs;
  std::size_t pieceStart = 0;
  bool signal = false;
  for (std::size_t i = 0; i < stream.size(); ++i) {
    if (!ParseUbxByte(*parser, stream[i])) continue;
    ++frames;
    const UbxFrameState& f = *parser;
    const std::span<const uint8_t> payload = UbxPayload(f);
    const std::size_t frameStart = i + 1 - (kUbxFrameOverhead + payload.size());
    if (f.MessageClass == kUbxClassNav && StartsWithItow(f.MessageId) && payload.size() >= 4) {
      const uint32_t messageItow = *DecodeNavITow(payload);
      if (itow && messageItow != *itow) {
        const int64_t step = (int64_t{messageItow} + kMsPerWeek - *itow) % kMsPerWeek;
        // The iTOW going back or jumping far is a cut in the file: the usual gap stands for it.
        if (step > 0 && step <= kLongestEpochGapMs) gapMs = step;
        // A frame found inside another may start before the piece does: cut at the later.
        const std::size_t cut = std::max(frameStart, pieceStart);
        AddPiece(recording, atMs, stream.subspan(pieceStart, cut - pieceStart), signal);
        pieceStart = cut;
        atMs += gapMs;
      }
      if (!itow || messageItow != *itow) ++epochs;
      itow = messageItow;
      if (f.MessageId == kUbxIdNavPvt) {
        if (const std::optional<NavPvt> pvt = DecodeNavPvt(payload)) signal = pvt->gnssFixOK();
      }
    }
    FinishUbxMessage(*parser);
  }
  AddPiece(recording, atMs, stream.subspan(pieceStart), signal);
  recording.periodMs = gapMs;
  return recording;
}

std::optional<uint8_t> HexNibble(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
  return std::nullopt;
}

std::optional<std::vector<uint8_t>> HexBytes(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<uint8_t> bytes;
  bytes.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const auto high = HexNibble(text[i]);
    const auto low = HexNibble(text[i + 1]);
    if (!high || !low) return std::nullopt;
    bytes.push_back(static_cast<uint8_t>(*high << 4 | *low));
  }
  return bytes;
}

// Every line after the first: the report's time and bytes; its receiver bytes become a piece.
std::optional<ReceiverRecording> ParseReportLog(std::string_view text, std::string& reason) {
  ReceiverRecording recording;
  int64_t lastMs = 0;
  int64_t gapMs = 0;
  std::size_t lineNumber = 1;
  std::size_t at = text.find('\n');
  while (at != std::string_view::npos && at + 1 < text.size()) {
    const std::size_t start = at + 1;
    at = text.find('\n', start);
    std::string_view line = text.substr(start, at == std::string_view::npos ? at : at - start);
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    const std::size_t space = std::min(line.find(' '), line.size());
    int64_t ms = -1;
    const auto [end, ec] = std::from_chars(line.data(), line.data() + space, ms);
    const auto report =
        space == line.size() ? std::nullopt : HexBytes(line.substr(space + 1));
    if (ec != std::errc{} || end != line.data() + space || ms < 0 || ms < lastMs || !report ||
        report->size() <= kReportFirstReceiverByte) {
      reason = "line " + std::to_string(lineNumber) +
               " is not \"MILLISECONDS HEX-REPORT\" in time order";
      return std::nullopt;
    }
    if (ms > lastMs) gapMs = ms - lastMs;
    lastMs = ms;
    if ((*report)[kReportDataPresentByte] == 0) continue;
    const uint8_t status = (*report)[kReportStatusByte];
    AddPiece(recording, ms, std::span<const uint8_t>(*report).subspan(kReportFirstReceiverByte),
             (status & kStatusSignalOkBit) != 0);
    recording.pieces.back().status = status;
  }
  recording.periodMs = std::max<int64_t>(gapMs, 1);
  return recording;
}

}  // namespace

std::string ReportLogLine(int64_t atMs, std::span<const uint8_t> report) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string line = std::to_string(atMs);
  line += ' ';
  for (const uint8_t b : report) {
    line += kHex[b >> 4];
    line += kHex[b & 0x0F];
  }
  return line;
}

std::optional<ReceiverRecording> ParseReceiverRecording(std::span<const uint8_t> content,
                                                        std::string& reason) {
  const std::string_view text(reinterpret_cast<const char*>(content.data()), content.size());
  const std::string_view firstLine = text.substr(0, text.find('\n'));
  std::optional<ReceiverRecording> recording;
  if (firstLine == kReportLogFirstLine ||
      (firstLine.size() == sizeof kReportLogFirstLine && firstLine.back() == '\r' &&
       firstLine.starts_with(kReportLogFirstLine))) {
    recording = ParseReportLog(text, reason);
    if (!recording) return std::nullopt;
  } else {
    const std::span<const uint8_t> stream = SkipCommentLines(content);
    std::size_t frames = 0;
    std::size_t epochs = 0;
    recording = ParseByteStream(stream, frames, epochs);
    const std::vector<NmeaSentence> sentences = NmeaSentences(stream);
    if (frames == 0 && sentences.empty()) {
      reason = "it holds no UBX frame and no NMEA sentence";
      return std::nullopt;
    }
    // NMEA alone (or UBX without NAV messages): paced by the sentences' times.
    if (epochs == 0) recording = ParseNmeaStream(stream, sentences);
  }
  if (recording->pieces.empty()) {
    reason = "it holds no receiver bytes";
    return std::nullopt;
  }
  return recording;
}

}  // namespace qtx::sim
