// The notifications libsystemd sends to the service manager's socket.
#include "service_manager.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>

namespace qtx::serve {
namespace {

// Stands where systemd listens: a datagram socket named by NOTIFY_SOCKET.
class NotifySocket {
 public:
  NotifySocket() {
    path_ = dir_.filePath(QStringLiteral("notify")).toStdString();
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // At most size minus one bytes are copied into a zeroed struct, so the path is terminated even
    // when it is cut short.
    std::strncpy(address.sun_path, path_.c_str(), sizeof(address.sun_path) - 1);
    bound_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::setenv("NOTIFY_SOCKET", path_.c_str(), 1);
  }
  ~NotifySocket() {
    ::unsetenv("NOTIFY_SOCKET");
    ::close(fd_);
  }
  bool Bound() const { return bound_; }
  // Waits up to two seconds for one datagram. A timeout, a failed receive and an empty datagram
  // all give "(nothing)", so a missing notification fails the comparison instead of hanging the
  // test.
  std::string Next() {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 2000) != 1) return "(nothing)";
    std::array<char, 1024> buffer{};
    const ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), 0);
    return n > 0 ? std::string(buffer.data(), static_cast<std::size_t>(n)) : "(nothing)";
  }

 private:
  // Members are destroyed after the destructor's body, so the directory and the socket file in it
  // go only once the descriptor is closed.
  QTemporaryDir dir_;
  std::string path_;
  int fd_ = -1;
  bool bound_ = false;
};

TEST(ServiceManagerTest, ReadyStatusAndStoppingReachTheManager) {
  NotifySocket manager;
  ASSERT_TRUE(manager.Bound());
  SystemdServiceManager notify;
  notify.Ready("serving QTX8A10473");
  EXPECT_EQ(manager.Next(), "READY=1\nSTATUS=serving QTX8A10473");
  // A newline would start a new assignment in the datagram, and this text would then announce
  // READY=1 by itself. The expected string has a space there, which keeps it part of the status.
  notify.Status("QTX8A10473 unplugged\nREADY=1");
  EXPECT_EQ(manager.Next(), "STATUS=QTX8A10473 unplugged READY=1");
  notify.Stopping();
  EXPECT_EQ(manager.Next(), "STOPPING=1");
}

TEST(ServiceManagerTest, OutsideAServiceNothingIsSentAndNothingFails) {
  ::unsetenv("NOTIFY_SOCKET");
  SystemdServiceManager notify;
  notify.Ready("x");
  notify.Stopping();
  SUCCEED();
}

}  // namespace
}  // namespace qtx::serve
