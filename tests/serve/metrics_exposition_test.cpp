// The metrics page, compared with the literal text Prometheus reads.
#include "metrics_exposition.h"

#include <gtest/gtest.h>

#include <sstream>

namespace qtx::serve {
namespace {

// Compares the text of RenderMetrics, and of the helpers that escape labels and print numbers,
// with literal expected lines. The page tests fill a DeviceMetrics, render it and mostly pass the
// page through SampleLines, which leaves only the samples in page order. A reading that is not set
// must give no sample at all, so each expected list also proves what is absent. FullDevice sets
// the usual readings but leaves out the timing, event and delay values, which have tests of their
// own.
DeviceMetrics FullDevice() {
  DeviceMetrics d;
  d.serial = "QTX8A10473";
  d.model = "QTX-7308";
  d.firmware = "1.08";
  d.up = true;
  d.antennaOk = true;
  d.signalOk = false;
  d.fixType = 3;
  d.satellitesUsed = 11;
  d.satellitesWithSignal = 9;
  d.cnoAvgDbhz = 38.25;
  d.clockDriftNsPerS = -120;
  d.out1Hz = 10000000.5;
  d.out2Hz = 25000000;
  d.lastNavUnixSeconds = 1709802300.25;
  d.ubxFrames = 42;
  d.ubxChecksumErrors = 1;
  d.bridgeDroppedBytes = 4096;
  return d;
}

// Drops empty lines and the HELP and TYPE lines but keeps the order, so comparing the result also
// checks the order of the series. A raw line feed inside a label would split its sample in two
// here.
std::vector<std::string> SampleLines(const std::string& page) {
  std::vector<std::string> lines;
  std::istringstream in(page);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  }
  return lines;
}

// signalOk is false yet still gives a sample with the value 0, unlike a reading that was never
// set. The drift changes its unit on the way: -120 ns per second is printed as -1.2e-07.
TEST(MetricsExpositionTest, EverySeriesOfADeviceWithEveryValue) {
  const std::vector<DeviceMetrics> devices{FullDevice()};
  const std::vector<std::string> expected{
      R"(qtx_gpsdo_up{serial="QTX8A10473"} 1)",
      R"(qtx_gpsdo_info{serial="QTX8A10473",model="QTX-7308",firmware="1.08"} 1)",
      R"(qtx_gpsdo_antenna_ok{serial="QTX8A10473"} 1)",
      R"(qtx_gpsdo_gnss_signal_ok{serial="QTX8A10473"} 0)",
      R"(qtx_gpsdo_fix_type{serial="QTX8A10473"} 3)",
      R"(qtx_gpsdo_satellites_used{serial="QTX8A10473"} 11)",
      R"(qtx_gpsdo_satellites_with_signal{serial="QTX8A10473"} 9)",
      R"(qtx_gpsdo_cno_avg_dbhz{serial="QTX8A10473"} 38.25)",
      R"(qtx_gpsdo_clock_drift_seconds_per_second{serial="QTX8A10473"} -1.2e-07)",
      R"(qtx_gpsdo_output_frequency_hz{serial="QTX8A10473",output="out1"} 10000000.5)",
      R"(qtx_gpsdo_output_frequency_hz{serial="QTX8A10473",output="out2"} 25000000)",
      R"(qtx_gpsdo_last_nav_timestamp_seconds{serial="QTX8A10473"} 1709802300.25)",
      R"(qtx_gpsdo_ubx_frames_total{serial="QTX8A10473"} 42)",
      R"(qtx_gpsdo_ubx_checksum_errors_total{serial="QTX8A10473"} 1)",
      R"(qtx_gpsdo_bridge_dropped_bytes_total{serial="QTX8A10473"} 4096)",
  };
  EXPECT_EQ(SampleLines(RenderMetrics(devices)), expected);
}

// Model and firmware are unset, yet the info sample stays, with empty labels. An event kind
// counted 0 times keeps its line as well, and so do the three byte and frame counters. Nanoseconds
// become seconds: -123456 gives -0.000123456 and 25 gives 2.5e-08.
TEST(MetricsExpositionTest, TheEventAndTimingSeries) {
  DeviceMetrics d;
  d.serial = "QTX8A10473";
  d.up = true;
  d.clockBiasNs = -123456;
  d.timeAccuracyNs = 25;
  d.antennaCurrentRaw = 12;
  d.signalLostSeconds = 301.5;
  d.eventsTotal = {{"device-lost", 0}, {"signal-lost", 2}};
  const std::vector<std::string> expected{
      R"(qtx_gpsdo_up{serial="QTX8A10473"} 1)",
      R"(qtx_gpsdo_info{serial="QTX8A10473",model="",firmware=""} 1)",
      R"(qtx_gpsdo_clock_bias_seconds{serial="QTX8A10473"} -0.000123456)",
      R"(qtx_gpsdo_time_accuracy_seconds{serial="QTX8A10473"} 2.5e-08)",
      R"(qtx_gpsdo_antenna_current_raw{serial="QTX8A10473"} 12)",
      R"(qtx_gpsdo_signal_lost_seconds{serial="QTX8A10473"} 301.5)",
      R"(qtx_gpsdo_events_total{serial="QTX8A10473",kind="device-lost"} 0)",
      R"(qtx_gpsdo_events_total{serial="QTX8A10473",kind="signal-lost"} 2)",
      R"(qtx_gpsdo_ubx_frames_total{serial="QTX8A10473"} 0)",
      R"(qtx_gpsdo_ubx_checksum_errors_total{serial="QTX8A10473"} 0)",
      R"(qtx_gpsdo_bridge_dropped_bytes_total{serial="QTX8A10473"} 0)",
  };
  EXPECT_EQ(SampleLines(RenderMetrics(std::vector<DeviceMetrics>{d})), expected);
}

TEST(MetricsExpositionTest, TheTimeOffsetAndTheDeliveryDelayHistogram) {
  DeviceMetrics d;
  d.serial = "QTX8A10473";
  d.timeOffsetSeconds = -0.00025;
  d.deliveryDelay.Add(0.0395);
  d.deliveryDelay.Add(0.0415);
  d.deliveryDelay.Add(0.25);
  std::vector<std::string> lines;
  for (const std::string& line : SampleLines(RenderMetrics(std::vector<DeviceMetrics>{d}))) {
    // rfind with position 0 can only match at the start of the line, so this is a prefix test.
    if (line.rfind("qtx_gpsdo_time_", 0) == 0 || line.rfind("qtx_gpsdo_nav_delivery", 0) == 0) lines.push_back(line);
  }
  const std::string b = R"(qtx_gpsdo_nav_delivery_delay_seconds_bucket{serial="QTX8A10473",le=)";
  // Buckets are cumulative: each counts the delays up to its bound. 0.0395 first counts at 0.04,
  // 0.0415 at 0.05 and 0.25 at 0.5, so the counts go 0, 1, 2, 3 and then stay. The sum is 0.0395 +
  // 0.0415 + 0.25 = 0.331.
  const std::vector<std::string> expected{
      R"(qtx_gpsdo_time_offset_seconds{serial="QTX8A10473"} -0.00025)",
      b + R"("0.005"} 0)", b + R"("0.01"} 0)", b + R"("0.02"} 0)", b + R"("0.03"} 0)",
      b + R"("0.04"} 1)", b + R"("0.05"} 2)", b + R"("0.06"} 2)", b + R"("0.08"} 2)",
      b + R"("0.1"} 2)", b + R"("0.2"} 2)", b + R"("0.5"} 3)", b + R"("1"} 3)",
      b + R"("+Inf"} 3)",
      R"(qtx_gpsdo_nav_delivery_delay_seconds_sum{serial="QTX8A10473"} 0.331)",
      R"(qtx_gpsdo_nav_delivery_delay_seconds_count{serial="QTX8A10473"} 3)",
  };
  EXPECT_EQ(lines, expected);
}

TEST(MetricsExpositionTest, EachMetricHasOneHelpAndOneTypeLineBeforeItsSamples) {
  // Two devices, so that a header written once per device instead of once per metric would raise
  // the count below.
  const std::vector<DeviceMetrics> devices{FullDevice(), FullDevice()};
  const std::string page = RenderMetrics(devices);
  EXPECT_NE(page.find("# HELP qtx_gpsdo_up "), std::string::npos);
  EXPECT_NE(page.find("# TYPE qtx_gpsdo_up gauge\nqtx_gpsdo_up{"), std::string::npos);
  EXPECT_NE(page.find("# TYPE qtx_gpsdo_ubx_frames_total counter\n"), std::string::npos);
  EXPECT_NE(page.find("# TYPE qtx_gpsdo_nav_delivery_delay_seconds histogram\n"), std::string::npos);
  std::size_t types = 0;
  for (std::size_t at = page.find("# TYPE "); at != std::string::npos; at = page.find("# TYPE ", at + 1)) ++types;
  // The devices have samples for only 14 metrics; the other 7, the histogram among them, must
  // still have their TYPE line. A new metric on the page changes this number.
  EXPECT_EQ(types, 21u);
  EXPECT_EQ(page.back(), '\n');
}

// up stays false by default and no reading is set, so only up, info and the three counters remain.
TEST(MetricsExpositionTest, AGoneDeviceShowsUpZeroAndItsCountersButNoStaleReadings) {
  DeviceMetrics d;
  d.serial = "QTX10B20981";
  d.model = "QTX-7310";
  d.firmware = "1.08";
  d.ubxFrames = 7;
  const std::vector<DeviceMetrics> devices{d};
  const std::vector<std::string> expected{
      R"(qtx_gpsdo_up{serial="QTX10B20981"} 0)",
      R"(qtx_gpsdo_info{serial="QTX10B20981",model="QTX-7310",firmware="1.08"} 1)",
      R"(qtx_gpsdo_ubx_frames_total{serial="QTX10B20981"} 7)",
      R"(qtx_gpsdo_ubx_checksum_errors_total{serial="QTX10B20981"} 0)",
      R"(qtx_gpsdo_bridge_dropped_bytes_total{serial="QTX10B20981"} 0)",
  };
  EXPECT_EQ(SampleLines(RenderMetrics(devices)), expected);
}

// A device the service found but cannot serve: down, with the reason.
TEST(MetricsExpositionTest, ADeviceThatIsNotServedShowsWhy) {
  DeviceMetrics d;
  d.serial = "QTX8A10473";
  d.downReason = "no_link";
  const std::vector<DeviceMetrics> devices{d, FullDevice()};
  const std::vector<std::string> lines = SampleLines(RenderMetrics(devices));
  // Stops here if lines are missing, because the next checks index the vector.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], R"(qtx_gpsdo_up{serial="QTX8A10473",reason="no_link"} 0)");
  // The second line is again an up sample: the samples of one metric stand together, device after
  // device, not one device's whole set after another.
  EXPECT_EQ(lines[1], R"(qtx_gpsdo_up{serial="QTX8A10473"} 1)") << "a device that is up has no reason";
}

struct EscapeCase {
  const char* name;
  std::string raw;
  std::string escaped;
};

class LabelEscapeTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(LabelEscapeTest, EscapesWhatTheFormatAsks) {
  EXPECT_EQ(EscapeLabelValue(GetParam().raw), GetParam().escaped);
}

// Only the quote, the backslash and the line feed change, each into a backslash and one character.
// Braces, commas and the bytes of a UTF-8 character pass through as they are. The name of each row
// becomes part of the test's name, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, LabelEscapeTest,
    ::testing::Values(EscapeCase{"plain", "QTX8A10473", "QTX8A10473"},
                      EscapeCase{"quote", "a\"b", "a\\\"b"},
                      EscapeCase{"backslash", "a\\b", "a\\\\b"},
                      EscapeCase{"line_feed", "a\nb", "a\\nb"},
                      EscapeCase{"closing_brace_and_comma", "x\"} 1\nevil{a=\"", "x\\\"} 1\\nevil{a=\\\""},
                      EscapeCase{"latin1_as_utf8", "\xC3\xA9", "\xC3\xA9"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MetricsExpositionTest, AHostileSerialStaysInsideItsLabel) {
  DeviceMetrics d;
  // Unescaped, this serial would end its label and line early and begin a second up sample of its
  // own.
  d.serial = "X\"} 1\nqtx_gpsdo_up{serial=\"Y";
  const std::vector<DeviceMetrics> devices{d};
  const std::vector<std::string> lines = SampleLines(RenderMetrics(devices));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], R"(qtx_gpsdo_up{serial="X\"} 1\nqtx_gpsdo_up{serial=\"Y"} 0)");
  // A device with only a serial gives five samples: up, info and three counters. The serial stands
  // in each of them, so a line feed left raw in any one would raise the count.
  EXPECT_EQ(lines.size(), 5u);
}

struct ValueCase {
  const char* name;
  double value;
  const char* text;
};

class SampleValueTest : public ::testing::TestWithParam<ValueCase> {};

// Comparing text rather than numbers also lets the NaN row work, as NaN is not equal to itself.
TEST_P(SampleValueTest, ShortestRoundTripText) { EXPECT_EQ(SampleValueText(GetParam().value), GetParam().text); }

// 10000000 has to stay in plain digits, while 1.5e-9 gets an exponent of two digits. Positive
// infinity carries its sign, as in the last bucket's bound.
INSTANTIATE_TEST_SUITE_P(
    Cases, SampleValueTest,
    ::testing::Values(ValueCase{"zero", 0.0, "0"}, ValueCase{"integer", 10000000, "10000000"},
                      ValueCase{"fraction", 10000000.5, "10000000.5"},
                      ValueCase{"tiny", 1.5e-9, "1.5e-09"}, ValueCase{"negative", -0.25, "-0.25"},
                      ValueCase{"nan", std::numeric_limits<double>::quiet_NaN(), "NaN"},
                      ValueCase{"infinity", std::numeric_limits<double>::infinity(), "+Inf"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qtx::serve
