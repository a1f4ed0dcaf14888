// From a solution to the daemons' samples.
#include "time_source.h"

namespace qtx::serve {

// Turns each navigation solution with a usable UTC into one corrected sample and hands it to
// whichever outputs were opened. OpenOutputs comes first, since OnNavPvt skips an output that is
// not there. Counters and the last offset are kept even with no output open.
TimeSource::TimeSource(double correctionSeconds, Say say)
    : correctionSeconds_(correctionSeconds), say_(std::move(say)) {}

TimeSource::TimeSource(double correctionSeconds, std::function<void(const std::string&)> say)
    : TimeSource(correctionSeconds,
                 [say = std::move(say)](const std::string& line, LogPriority) { say(line); }) {}

bool TimeSource::OpenOutputs(const TimeSourceSettings& settings, std::string& error) {
  if (settings.chronySocket) {
    chrony_ = ChronySockClient::Open(*settings.chronySocket, error);
    if (!chrony_) {
      error = "--chrony-sock: " + error;
      return false;
    }
  }
  if (settings.ntpShmUnit) {
    shm_ = NtpShmSegment::Open(*settings.ntpShmUnit, error);
    if (!shm_) return false;
  }
  return true;
}

void TimeSource::OnNavPvt(const NavPvt& pvt, int64_t arrivalUnixNs) {
  const std::optional<int64_t> reference = ReferenceUnixNs(pvt);
  if (!reference) return;
  // The delay is measured against the uncorrected reference, so the correction does not hide it:
  // arrival 0.12 s late records 0.12, while a correction of 0.12 brings the sample's offset to 0.
  delays_.Add(static_cast<double>(arrivalUnixNs - *reference) / static_cast<double>(kNsPerSecond));
  const TimeSample sample = MakeTimeSample(*reference, arrivalUnixNs, correctionSeconds_);
  lastOffsetSeconds_ = sample.OffsetSeconds();
  ++samples_;
  if (shm_) shm_->Write(sample);
  if (chrony_) {
    // A failure keeps the channel, so the next solution tries again.
    if (const std::optional<std::string> failure = chrony_->Send(sample)) {
      say_("chronyd's socket " + chrony_->Path() + ": " + *failure + "; trying every sample",
           LogPriority::kWarning);
    } else if (chrony_->Recovered()) {
      say_("chronyd's socket " + chrony_->Path() + " takes samples again", LogPriority::kNotice);
    }
  }
}

}  // namespace qtx::serve
