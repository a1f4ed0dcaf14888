// The window's own texts (its dimensions are in window_dimensions.h).
#pragma once

namespace qtx::texts {

inline constexpr char kWindowCaption[] = "QTX-7306/08/10 GPSDO Locked Clock Source";

inline constexpr char kStatusAntennaShorted[] = " GPS antenna shorted";
inline constexpr char kStatusSignalOk[] = " GPS signal OK";
inline constexpr char kStatusNoSignal[] = " No GPS signal";

// Tooltips that say what their control does.
inline constexpr char kNmeaTooltip[] = "OUT1 carries NMEA data instead of a frequency";
inline constexpr char kChartTooltip[] = "Satellite signal to noise ratio, dB-Hz";

// What Out1Freq reads while OUT1 carries the pulse or the NMEA stream instead of a frequency.
inline constexpr char kOut1PpsText[] = "1PPS";
inline constexpr char kOut1NmeaText[] = "NMEA";

// The box for firmware of a later major version: its title, and the text's lines around the
// maker's site and before the firmware's version text.
inline constexpr char kUnsupportedFirmwareTitle[] = "Unsupported Hardware";
inline constexpr char kUnsupportedFirmwareDownload[] = "Download new software from";
inline constexpr char kUnsupportedFirmwareUse[] = "to use with QTX-7306 firmware ";
inline constexpr char kUnsupportedFirmwareLineBreak[] = "\r\n";

// The question before a factory reset: model, then serial number.
inline constexpr char kFactoryResetTitle[] = "Factory reset";
inline constexpr char kFactoryResetQuestion[] =
    "Reset %1 %2 to its factory settings? Both output frequencies and every switch return to "
    "their defaults.";
inline constexpr char kFactoryResetQuestionSingleOutput[] =
    "Reset %1 %2 to its factory settings? The output frequency and every switch return to their "
    "defaults.";
inline constexpr char kFactoryResetAccept[] = "Reset";

// The device caption row while no device is open: searching; a device that cannot be opened
// is told by OpenFailureText (device/open_failure_text.h).
inline constexpr char kNoDeviceFound[] = "No QTX-7306/08/10 device found";

// When no browser starts for a link or the diagnostics page.
inline constexpr char kNoBrowserTitle[] = "No web browser";
inline constexpr char kNoBrowserText[] =
    "No web browser could be started for this address. Copy it into a browser by hand:";

// Why the computer clock was not set, and what to do; %1 is the service's or system's words.
inline constexpr char kClockRefusedTitle[] = "Computer clock not set";
inline constexpr char kLastGnssSystemStays[] =
    "At least one satellite system stays on: tick another one first";
inline constexpr char kClockRequestTip[] = "Click to set your computer local time from GPS";
inline constexpr char kClockRequestHeldTip[] =
    "Your computer clock is set from GPS at every fix while this is framed; click again to stop";
inline constexpr char kClockAdvice[] =
    "\n\nTo keep the computer clock on GNSS time without being asked, let chrony follow the "
    "receiver through gpsd.";
inline constexpr char kClockAuthorizationRequired[] =
    "The computer clock was not set: the right to set it has lapsed, and the desktop would have "
    "to ask for it again. Click the UTC time to be asked once more.";
inline constexpr char kClockNotAuthorized[] =
    "The computer clock was not set: the password prompt was cancelled, or this user may not "
    "set the clock (%1).";
inline constexpr char kClockAutomaticSync[] =
    "The computer clock was not set: automatic time synchronization is on. Turn it off (for "
    "example with \"timedatectl set-ntp false\") and click the UTC time again.";
inline constexpr char kClockNoServiceNoRight[] =
    "The computer clock was not set: no time service (systemd-timedated) answers on the system "
    "bus, and this program may not set the clock itself.";
inline constexpr char kClockBusUnreachable[] =
    "The computer clock was not set: the system bus cannot be reached (%1). Click the UTC time "
    "to try again.";
inline constexpr char kClockImplausible[] =
    "The computer clock was not set: the receiver reports %1, a date it cannot mean (before this "
    "program was built, or more than 1024 weeks after). A receiver with a week-number rollover "
    "fault reports such dates.";
inline constexpr char kClockFailed[] = "The computer clock was not set: %1.";

}  // namespace qtx::texts
