// The commands' standard output on a real descriptor: whole lines per write, the system's reason
// when a write fails, and a write that waits for a reader given up when the program must stop.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cerrno>
#include <ostream>
#include <string>

#include "line_output.h"

namespace qtx::ctl::testing {
namespace {

std::atomic<bool> gAlarm{false};
extern "C" void OnAlarm(int) { gAlarm = true; }

struct Pipe {
  int fds[2] = {-1, -1};
  Pipe() { EXPECT_EQ(::pipe(fds), 0); }
  ~Pipe() {
    for (const int fd : fds) {
      if (fd >= 0) ::close(fd);
    }
  }
  std::string ReadAvailable() const {
    std::string text;
    char chunk[256];
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    ssize_t n = 0;
    while ((n = ::read(fds[0], chunk, sizeof chunk)) > 0) {
      text.append(chunk, static_cast<std::size_t>(n));
    }
    return text;
  }
};

TEST(LineOutput, WritesWholeLinesAndKeepsAPartOfALineUntilItEnds) {
  Pipe pipe;
  DescriptorLineBuffer buffer(pipe.fds[1]);
  std::ostream out(&buffer);
  out << "first " << 1;
  EXPECT_EQ(pipe.ReadAvailable(), "");
  out << " line\nsecond";
  EXPECT_EQ(pipe.ReadAvailable(), "first 1 line\n");
  out.flush();
  EXPECT_EQ(pipe.ReadAvailable(), "second");
  EXPECT_TRUE(out.good());
  EXPECT_EQ(OutputFailureText(out), "");
}

TEST(LineOutput, AClosedReaderIsAReaderGoneAndAFullDeviceAnError) {
  Pipe pipe;
  ::close(pipe.fds[0]);
  pipe.fds[0] = -1;
  const auto previous = std::signal(SIGPIPE, SIG_IGN);
  {
    DescriptorLineBuffer buffer(pipe.fds[1]);
    std::ostream out(&buffer);
    out << "a line\n";
    EXPECT_FALSE(out.good());
    EXPECT_TRUE(OutputReaderGone(out));
    EXPECT_EQ(buffer.Error(), EPIPE);
  }
  std::signal(SIGPIPE, previous);

  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  {
    DescriptorLineBuffer buffer(full);
    std::ostream out(&buffer);
    out << "a line\n" << "and more\n";
    EXPECT_FALSE(out.good());
    EXPECT_FALSE(OutputReaderGone(out));
    EXPECT_EQ(OutputFailureText(out), "No space left on device");
  }
  ::close(full);
}

// A reader that takes nothing: the pipe is full and the write waits. A signal with the program
// asked to stop ends the wait; without the request the write goes on waiting.
TEST(LineOutput, AWriteThatWaitsForAReaderIsGivenUpWhenTheProgramMustStop) {
  Pipe pipe;
  ::fcntl(pipe.fds[1], F_SETFL, O_NONBLOCK);
  const std::string block(4096, 'x');
  while (::write(pipe.fds[1], block.data(), block.size()) > 0) {
  }
  ::fcntl(pipe.fds[1], F_SETFL, 0);

  struct sigaction action {};
  action.sa_handler = OnAlarm;
  sigemptyset(&action.sa_mask);
  struct sigaction previous {};
  ::sigaction(SIGALRM, &action, &previous);
  gAlarm = false;
  itimerval timer{};
  timer.it_value.tv_usec = 50'000;
  timer.it_interval.tv_usec = 50'000;  // again, should the first come before the write waits
  ::setitimer(ITIMER_REAL, &timer, nullptr);

  DescriptorLineBuffer buffer(pipe.fds[1], [] { return gAlarm.load(); });
  std::ostream out(&buffer);
  out << "a line the reader never takes\n";

  const itimerval off{};
  ::setitimer(ITIMER_REAL, &off, nullptr);
  ::sigaction(SIGALRM, &previous, nullptr);
  EXPECT_TRUE(gAlarm.load());
  EXPECT_FALSE(out.good());
  EXPECT_TRUE(OutputReaderGone(out));
  EXPECT_EQ(buffer.Error(), EINTR);
}

}  // namespace
}  // namespace qtx::ctl::testing
