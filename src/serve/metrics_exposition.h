// The service's metrics as a Prometheus text exposition page (format version 0.0.4).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "delivery_delay_histogram.h"

namespace qtx::serve {

// What one served device shows; a value without content is left out of the page.
struct DeviceMetrics {
  std::string serial;
  std::string model;     // "QTX-7308"
  std::string firmware;  // "1.08"
  bool up = false;       // the device is open now
  // While not up, why, as a label of qtx_gpsdo_up: "unplugged", "no_link", "no_access",
  // "open_failed", "unsupported_firmware", "served_elsewhere".
  std::string downReason;
  std::optional<bool> antennaOk;
  std::optional<bool> signalOk;
  std::optional<uint8_t> fixType;
  std::optional<uint8_t> satellitesUsed;        // NAV-PVT numSV
  std::optional<uint8_t> satellitesWithSignal;  // the latest NAV-SAT, as the chart counts them
  std::optional<double> cnoAvgDbhz;
  std::optional<double> clockDriftNsPerS;  // shown in seconds per second
  std::optional<double> clockBiasNs;       // NAV-CLOCK clkB, shown in seconds
  std::optional<double> timeAccuracyNs;    // NAV-PVT tAcc, shown in seconds
  std::optional<uint8_t> antennaCurrentRaw;  // firmware 1.8 on, as the configuration report has it
  std::optional<double> signalLostSeconds;   // while attached: the current loss, 0 when none
  // Events started or instant since the service started, per kind ("signal-lost"), every kind.
  std::vector<std::pair<std::string, uint64_t>> eventsTotal;
  std::optional<double> out1Hz;
  std::optional<double> out2Hz;
  std::optional<double> lastNavUnixSeconds;
  uint64_t ubxFrames = 0;
  uint64_t ubxChecksumErrors = 0;
  uint64_t bridgeDroppedBytes = 0;
  std::optional<double> timeOffsetSeconds;  // the last time sample's, reference minus host clock
  DeliveryDelayHistogram deliveryDelay;     // shown once it holds a sample
};

// A label value with backslash, double quote and line feed escaped as the format asks.
std::string EscapeLabelValue(std::string_view value);

// A sample value: shortest text that reads back to the same double, point decimal separator;
// "NaN", "+Inf" and "-Inf" for the special values.
std::string SampleValueText(double value);

// The whole page: one HELP and TYPE line per metric, then one sample per device that has a value.
std::string RenderMetrics(std::span<const DeviceMetrics> devices);

inline constexpr char kExpositionContentType[] = "text/plain; version=0.0.4; charset=utf-8";

}  // namespace qtx::serve
