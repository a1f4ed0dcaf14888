// Loading the receiver captures and comparing epochs with them.
#include "support/receiver_captures.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qtx::testing {

namespace {

// Assembles four bytes with the lowest first, so 10 27 00 00 gives 0x2710 = 10000. Each byte is
// widened to uint32_t before its shift, which keeps a top byte of 0x80 or more out of the sign bit
// of an int. Nothing checks the range here: the caller must know that at + 3 is inside the vector.
uint32_t U32(const std::vector<uint8_t>& b, std::size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
         uint32_t{b[at + 3]} << 24;
}

// An unreadable file is recorded as a non-fatal failure and read as empty, so loading carries on
// and the test still ends as failed.
QByteArray ReadAll(const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) {
    ADD_FAILURE() << "cannot read " << path;
    return {};
  }
  return file.readAll();
}

// A plain scan: every B5 62 whose frame's checksum matches, taken whole.
void ScanFrames(Capture& capture) {
  const std::vector<uint8_t>& s = capture.stream;
  std::size_t i = 0;
  // Eight bytes is the smallest frame, one with no payload, so the header reads below stay inside
  // the stream.
  while (i + 8 <= s.size()) {
    if (s[i] != 0xB5 || s[i + 1] != 0x62) {
      ++i;
      continue;
    }
    const std::size_t length = s[i + 4] | s[i + 5] << 8;
    if (i + 8 + length > s.size()) break;
    uint8_t a = 0, b = 0;
    // The sum runs from the class byte to the end of the payload. With length 2 that is bytes 2 to
    // 7 of the frame, and A and B are then expected at 8 and 9.
    for (std::size_t k = i + 2; k < i + 6 + length; ++k) {
      a = static_cast<uint8_t>(a + s[k]);
      b = static_cast<uint8_t>(b + a);
    }
    if (s[i + 6 + length] != a || s[i + 7 + length] != b) {
      // Moves on by a single byte, since the length of a false match means nothing and a real
      // frame may begin inside it.
      ++i;
      continue;
    }
    const std::vector<uint8_t> payload(s.begin() + static_cast<std::ptrdiff_t>(i + 6),
                                       s.begin() + static_cast<std::ptrdiff_t>(i + 6 + length));
    // The length test must come before the fixed offsets are read; a shorter payload adds no
    // entry, though its frame still counts in frameEnds.
    if (s[i + 2] == 0x01 && s[i + 3] == 0x07 && length >= 92) {
      char caption[40];
      std::snprintf(caption, sizeof caption, " %u.%02u.%02u %02u:%02u:%02u",
                    unsigned{payload[4]} | unsigned{payload[5]} << 8, unsigned{payload[6]},
                    unsigned{payload[7]}, unsigned{payload[8]}, unsigned{payload[9]},
                    unsigned{payload[10]});
      capture.pvts.push_back({U32(payload, 0), payload[23], payload[20], caption});
    }
    if (s[i + 2] == 0x01 && s[i + 3] == 0x35 && length >= 8) capture.satItows.push_back(U32(payload, 0));
    // Here i becomes the start of whatever follows, which is also the one-past-the-end position
    // that frameEnds holds. Frames of every class and id are recorded, not just the two decoded
    // above.
    i += 8 + length;
    capture.frameEnds.push_back(i);
  }
}

// Takes one JSON object per line and files it under its time text; lines of another form, or
// without a time, are passed over.
void ReadGpsd(Capture& capture, const QByteArray& chk) {
  std::map<std::string, int> mostListed;
  for (const QByteArray& line : chk.split('\n')) {
    if (!line.startsWith('{')) continue;
    const QJsonObject o = QJsonDocument::fromJson(line).object();
    const std::string time = o.value(QStringLiteral("time")).toString().toStdString();
    if (time.empty()) continue;
    const QString cls = o.value(QStringLiteral("class")).toString();
    if (cls == QStringLiteral("TPV")) {
      // A multimap keeps every TPV of the same time, so the comparison can look for one that fits
      // among them.
      capture.tpvs.emplace(time, GpsdTpv{o.value(QStringLiteral("lat")).toDouble(),
                                         o.value(QStringLiteral("lon")).toDouble(),
                                         o.value(QStringLiteral("altMSL")).toDouble(),
                                         o.value(QStringLiteral("mode")).toInt()});
    }
    if (cls == QStringLiteral("SKY") && o.value(QStringLiteral("satellites")).isArray()) {
      const QJsonArray satellites = o.value(QStringLiteral("satellites")).toArray();
      // A time not seen before starts at 0, so an empty list is dropped, and on a tie the earlier
      // line stays. Lists of 12, 20 and 20 satellites leave the counts of the second.
      if (satellites.size() <= mostListed[time]) continue;
      mostListed[time] = static_cast<int>(satellites.size());
      int count = 0;
      double sum = 0;
      for (const QJsonValue& v : satellites) {
        const QJsonObject sat = v.toObject();
        const double ss = sat.value(QStringLiteral("ss")).toDouble();
        if (sat.value(QStringLiteral("used")).toBool() && ss > 0 &&
            sat.value(QStringLiteral("el")).toDouble() > 0 && count < 32) {
          ++count;
          sum += ss;
        }
      }
      capture.skySignalCount[time] = count;
      // A mean needs at least one signal, which also avoids dividing by zero;
      // ExpectEpochsOfCapture expects an average just where this map has an entry.
      if (count > 0) capture.skyCnoAverage[time] = sum / count;
    }
  }
}

}  // namespace

std::vector<std::string> CaptureNames() {
  return {"ublox-aek-4t",      "ublox-neo-f9v",       "ublox-neo-m8l",
          "ublox-zed-f9p-hp", "ublox-zed-f9p-sfrbx", "ublox-zed-f9t-rtcm3"};
}

Capture LoadCapture(const std::string& name) {
  Capture capture;
  capture.name = name;
  capture.path = std::string(QTX_CAPTURE_DIR) + "/" + name + ".log";
  const QByteArray log = ReadAll(capture.path);
  qsizetype at = 0;
  // Only '#' lines at the very start are text to skip; the same byte later on belongs to the
  // receiver's data. If the last such line has no newline, the stream is empty.
  while (at < log.size() && log[at] == '#') {
    const qsizetype end = log.indexOf('\n', at);
    at = end < 0 ? log.size() : end + 1;
  }
  capture.stream.assign(log.begin() + at, log.end());
  ScanFrames(capture);
  ReadGpsd(capture, ReadAll(capture.path + ".chk"));
  return capture;
}

// Gives nothing for a line that is not a JSON object. Missing plain numbers read as 0, while the
// optional fields stay empty.
std::optional<EpochSeen> EpochFromJsonLine(const QString& line) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  const QJsonObject o = document.object();
  EpochSeen e;
  e.itow = static_cast<uint32_t>(o.value(QStringLiteral("itow_ms")).toInteger());
  if (o.value(QStringLiteral("utc")).isString()) {
    e.utc = o.value(QStringLiteral("utc")).toString().toStdString();
  }
  e.lat = o.value(QStringLiteral("lat_deg")).toDouble();
  e.lon = o.value(QStringLiteral("lon_deg")).toDouble();
  e.altMsl = o.value(QStringLiteral("alt_msl_m")).toDouble();
  e.fixType = o.value(QStringLiteral("fix_type")).toInt();
  e.satellitesUsed = o.value(QStringLiteral("satellites_used")).toInt();
  // isDouble holds for any JSON number, whole ones included, so a null or absent count stays
  // distinct from a count of 0.
  if (o.value(QStringLiteral("satellites_with_signal")).isDouble()) {
    e.satellitesWithSignal = o.value(QStringLiteral("satellites_with_signal")).toInt();
  }
  if (o.value(QStringLiteral("cno_avg_dbhz")).isDouble()) {
    e.cnoAverage = o.value(QStringLiteral("cno_avg_dbhz")).toDouble();
  }
  return e;
}

void ExpectEpochsOfCapture(const Capture& capture, const std::vector<EpochSeen>& epochs) {
  SCOPED_TRACE(capture.name);
  ASSERT_EQ(epochs.size(), capture.pvts.size()) << "one epoch per NAV-PVT";
  // Agreement is tallied over the whole run instead of being required of each epoch: of 100
  // epochs, 96 must agree. The times that do not are gathered for the failure message.
  std::size_t agreeingWithGpsd = 0;
  std::string disagreeing;
  for (std::size_t i = 0; i < epochs.size(); ++i) {
    const EpochSeen& e = epochs[i];
    const CapturedPvt& pvt = capture.pvts[i];
    SCOPED_TRACE("epoch " + std::to_string(i) + " at iTOW " + std::to_string(pvt.itow));
    EXPECT_EQ(e.itow, pvt.itow);
    EXPECT_EQ(e.satellitesUsed, pvt.numSv);
    EXPECT_EQ(e.fixType, pvt.fixType);
    // Epoch and NAV-SAT are paired by equal iTOW, wherever the NAV-SAT stands in the stream.
    const bool hasSat =
        std::find(capture.satItows.begin(), capture.satItows.end(), pvt.itow) != capture.satItows.end();
    EXPECT_EQ(e.satellitesWithSignal.has_value(), hasSat);
    // Fatal because the text is dereferenced below as the key into gpsd's maps; it must be spelled
    // exactly as gpsd writes its time.
    ASSERT_TRUE(e.utc.has_value());
    if (hasSat && capture.skySignalCount.count(*e.utc) != 0) {
      EXPECT_EQ(e.satellitesWithSignal, capture.skySignalCount.at(*e.utc));
      const auto average = capture.skyCnoAverage.find(*e.utc);
      ASSERT_EQ(e.cnoAverage.has_value(), average != capture.skyCnoAverage.end());
      if (e.cnoAverage) EXPECT_NEAR(*e.cnoAverage, average->second, 1e-9);
    }
    // gpsd gives one TPV per message that carries a fix; one of those of the time is NAV-PVT's.
    const auto [first, last] = capture.tpvs.equal_range(*e.utc);
    // The tolerances are half of 1e-7 degree and half a millimetre, so values that differ only by
    // rounding at those steps still match. Position, height and mode must all fit the same TPV.
    const bool agrees = std::any_of(first, last, [&](const auto& entry) {
      const GpsdTpv& t = entry.second;
      const int mode = e.fixType == 2 ? 2 : 3;  // 3D, GNSS + dead reckoning and time only: 3
      return std::fabs(t.lat - e.lat) < 5e-8 && std::fabs(t.lon - e.lon) < 5e-8 &&
             std::fabs(t.altMsl - e.altMsl) < 5e-4 && t.mode == mode;
    });
    if (agrees) {
      ++agreeingWithGpsd;
    } else {
      disagreeing += " " + *e.utc;
    }
  }
  // gpsd reports no NAV-PVT fix while it still finds out what the receiver is (the first
  // epochs), nor for an epoch whose fix it took from NMEA instead: a few at most.
  EXPECT_GE(agreeingWithGpsd + 4, epochs.size())
      << "epochs without a TPV of gpsd at their time, position and fix:" << disagreeing;
}

}  // namespace qtx::testing
