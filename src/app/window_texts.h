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

// What Out1Freq reads while OUT1 carries the pulse or the NMEA stream instead of a frequency.
inline constexpr char kOut1PpsText[] = "1PPS";
inline constexpr char kOut1NmeaText[] = "NMEA";

// The question before a factory reset: model, then serial number.
inline constexpr char kFactoryResetTitle[] = "Factory reset";
inline constexpr char kFactoryResetQuestion[] =
    "Reset %1 %2 to its factory settings? Both output frequencies and every switch return to "
    "their defaults.";
inline constexpr char kFactoryResetQuestionSingleOutput[] =
    "Reset %1 %2 to its factory settings? The output frequency and every switch return to their "
    "defaults.";
inline constexpr char kFactoryResetAccept[] = "Reset";

}  // namespace qtx::texts
