// One unconnected datagram socket; every sample is addressed anew, so a restarted chronyd's
// new socket is reached without reopening anything.
#include "chrony_sock_client.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "chrony_sock_sample.h"

namespace qtx::serve {

// Hands time samples to chronyd over a non-blocking Unix datagram socket and reports only changes
// between working and failing. Open checks that the path fits a socket address with its closing
// zero, which Send relies on when it copies the path unchecked. For the sends good, failed,
// failed, good, only the second returns a reason, and Recovered() is true after the fourth.
std::unique_ptr<ChronySockClient> ChronySockClient::Open(const std::string& path, std::string& error) {
  sockaddr_un address{};
  if (path.empty() || path.size() >= sizeof address.sun_path) {
    error = "the socket path must have 1 to " + std::to_string(sizeof address.sun_path - 1) + " bytes";
    return nullptr;
  }
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = std::string("cannot make a socket: ") + std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<ChronySockClient>(new ChronySockClient(path, fd));
}

ChronySockClient::~ChronySockClient() { ::close(fd_); }

std::optional<std::string> ChronySockClient::Send(const TimeSample& sample) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path_.data(), path_.size());
  const auto datagram = EncodeSockSample(sample);
  const ssize_t sent = ::sendto(fd_, datagram.data(), datagram.size(), MSG_NOSIGNAL,
                                reinterpret_cast<const sockaddr*>(&address), sizeof address);
  // Cleared on every call, so Recovered() speaks of the latest send alone.
  recovered_ = false;
  if (sent == static_cast<ssize_t>(datagram.size())) {
    // Takes the old failing_ before the next line clears it.
    recovered_ = failing_;
    failing_ = false;
    return std::nullopt;
  }
  // Saved at once, as later library calls may change errno.
  const int code = errno;
  if (failing_) return std::nullopt;
  failing_ = true;
  std::string reason = std::strerror(code);
  if (code == ENOENT || code == ECONNREFUSED) reason += " (is chronyd running with this refclock SOCK line?)";
  if (code == EAGAIN) reason = "chronyd does not keep up; samples dropped";
  return reason;
}

}  // namespace qtx::serve
