// The history window's own texts.
#pragma once

namespace qtx::texts {

inline constexpr char kClickForHistory[] = "Click for history";
// The history window reads its texts as UTF-8 and fills the numbered places with arg().
inline constexpr char kHistoryCaption[] = "History of %1";  // %1: the serial number
inline constexpr char kRecordButton[] = "Record\u2026";
inline constexpr char kStopButton[] = "Stop";
inline constexpr char kRecordTitle[] = "Record to a CSV file";
// %1 the file name, %2 its lines ("1 line", "11 lines"), %3 the reason.
inline constexpr char kRecordingState[] = "Recording to %1: %2";
// arg() goes by number, not position: the caller passes the name, then the lines, and "a.csv" with
// "11 lines" reads "Recorded 11 lines to a.csv".
inline constexpr char kRecordedState[] = "Recorded %2 to %1";
inline constexpr char kRecordingFailed[] = "Recording stopped: %3. %2 kept in %1";
// Used for a count of exactly 1; zero takes kLines and reads "0 lines".
inline constexpr char kOneLine[] = "1 line";
inline constexpr char kLines[] = "%1 lines";
inline constexpr char kCannotRecord[] = "Cannot record to %1: %2";          // path, reason
inline constexpr char kNotRecording[] = "Not recording";
// Stands in the readout at first, and again whenever there are no values to show for a time.
inline constexpr char kHoverPrompt[] =
    "Point at the chart, or use the arrow keys on it, for the values at that time";
inline constexpr char kChartName[] = "History chart";
// The chart's description until a readout has values; they then take its place, and this comes
// back when a readout is empty.
inline constexpr char kChartDescription[] =
    "Satellites used, average C/N0 and clock drift over time. Left and Right move a cursor, Page "
    "Up and Page Down in larger steps, Home and End to the ends; the values at it are read below";
inline constexpr char kReadoutName[] = "Values at the cursor";
inline constexpr char kRecordingName[] = "Recording";

inline constexpr char kSeriesSatellites[] = "Satellites";
inline constexpr char kSeriesSatellitesWithSignal[] = "With signal";
inline constexpr char kSeriesCno[] = "C/N0 dB-Hz";
inline constexpr char kSeriesDrift[] = "Drift ns/s";
inline constexpr char kSeriesAntenna[] = "Antenna shorted";
inline constexpr char kSeriesNoSignal[] = "No signal";
inline constexpr char kAxisTime[] = "UTC";
inline constexpr char kAxisLeft[] = "Satellites used, average C/N0 dB-Hz";
inline constexpr char kAxisDrift[] = "Clock drift, ns/s";

}  // namespace qtx::texts
