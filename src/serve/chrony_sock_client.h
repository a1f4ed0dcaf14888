// Sends SOCK samples to the socket chronyd made for a `refclock SOCK PATH` line. Never blocks:
// a sample chronyd cannot take now (not running, restarting, behind) is dropped.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "time_sample.h"

namespace qtx::serve {

class ChronySockClient {
 public:
  // nullptr, with the reason, when the path cannot name a socket or no socket can be made.
  static std::unique_ptr<ChronySockClient> Open(const std::string& path, std::string& error);
  ~ChronySockClient();
  ChronySockClient(const ChronySockClient&) = delete;
  ChronySockClient& operator=(const ChronySockClient&) = delete;

  // The reason when this send failed and the one before did not (or it is the first), so that a
  // daemon that is away is named once; nullopt otherwise.
  std::optional<std::string> Send(const TimeSample& sample);
  // True after a failed send when this one went through again.
  bool Recovered() const { return recovered_; }
  const std::string& Path() const { return path_; }

 private:
  ChronySockClient(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}

  std::string path_;
  int fd_;
  bool failing_ = false;
  bool recovered_ = false;
};

}  // namespace qtx::serve
