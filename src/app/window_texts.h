// The window's own texts (its dimensions are in window_dimensions.h).
#pragma once

namespace qtx::texts {

inline constexpr char kWindowCaption[] = "QTX-7306/08/10 GPSDO Locked Clock Source";

inline constexpr char kStatusAntennaShorted[] = " GPS antenna shorted";
inline constexpr char kStatusSignalOk[] = " GPS signal OK";
inline constexpr char kStatusNoSignal[] = " No GPS signal";

// What Out1Freq reads while OUT1 carries the pulse or the NMEA stream instead of a frequency.
inline constexpr char kOut1PpsText[] = "1PPS";
inline constexpr char kOut1NmeaText[] = "NMEA";

// What the frequency boxes read after a factory reset.
inline constexpr char kFactoryFrequencyText[] = "10000000";

// The box for firmware of a later major version: its title, and the text's lines around the
// maker's site and before the firmware's version text.
inline constexpr char kUnsupportedFirmwareTitle[] = "Unsupported Hardware";
inline constexpr char kUnsupportedFirmwareDownload[] = "Download new software from";
inline constexpr char kUnsupportedFirmwareUse[] = "to use with QTX-7306 firmware ";
inline constexpr char kUnsupportedFirmwareLineBreak[] = "\r\n";

}  // namespace qtx::texts
