// The window's own texts and designed dimensions.
#pragma once

namespace qtx::texts {

inline constexpr char kWindowCaption[] = "QTX-7306/08/10 GPSDO Locked Clock Source";
inline constexpr int kWindowWidth = 7500;   // twips, borders and caption included
inline constexpr int kWindowHeight = 9000;
inline constexpr int kTextBoxMaxLength = 15;  // characters the user can type into a text box

inline constexpr char kStatusAntennaShorted[] = " GPS antenna shorted";
inline constexpr char kStatusSignalOk[] = " GPS signal OK";
inline constexpr char kStatusNoSignal[] = " No GPS signal";

// Tooltips that say what their control does.
inline constexpr char kNmeaTooltip[] = "OUT1 carries NMEA data instead of a frequency";
inline constexpr char kChartTooltip[] = "Satellite signal to noise ratio, dB-Hz";

// What Out1Freq reads while OUT1 carries the pulse or the NMEA stream instead of a frequency.
inline constexpr char kOut1PpsText[] = "1PPS";
inline constexpr char kOut1NmeaText[] = "NMEA";

}  // namespace qtx::texts
