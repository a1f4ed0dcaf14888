// Talks to FunctionFS: writes the blobs to ep0, turns its events into device calls and pumps ep1.
#include "function_fs.h"

#include <endian.h>
#include <fcntl.h>
#include <linux/usb/functionfs.h>
#include <pthread.h>
#include <sys/mount.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "ffs_descriptors.h"

namespace qtx::gadget {
namespace {

constexpr int64_t kIdlePollMs = 10;
constexpr std::size_t kMaxControlData = 4096;

std::runtime_error Failure(const std::string& what) {
  return std::runtime_error(what + ": " + std::strerror(errno));
}

void Log(const char* text) { std::fprintf(stderr, "qtx-gpsdo-gadget: %s\n", text); }

bool WriteAll(int fd, std::span<const uint8_t> bytes) {
  return ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

const char* EventName(uint8_t type) {
  switch (type) {
    case FUNCTIONFS_BIND: return "bind";
    case FUNCTIONFS_UNBIND: return "unbind";
    case FUNCTIONFS_ENABLE: return "enable";
    case FUNCTIONFS_DISABLE: return "disable";
    case FUNCTIONFS_SUSPEND: return "suspend";
    case FUNCTIONFS_RESUME: return "resume";
    default: return "setup";
  }
}

}  // namespace

FunctionFsMount::FunctionFsMount(const std::string& function, std::filesystem::path dir)
    : dir_(std::move(dir)) {
  std::error_code error;
  madeDir_ = std::filesystem::create_directories(dir_, error);
  if (error) throw std::runtime_error("cannot create " + dir_.string() + ": " + error.message());
  if (::mount(function.c_str(), dir_.c_str(), "functionfs", 0, nullptr) != 0) {
    const int saved = errno;
    if (madeDir_) ::rmdir(dir_.c_str());
    errno = saved;
    throw Failure("cannot mount functionfs " + function + " at " + dir_.string());
  }
}

FunctionFsMount::~FunctionFsMount() {
  ::umount2(dir_.c_str(), MNT_DETACH);
  if (madeDir_) ::rmdir(dir_.c_str());
}

InputPump::InputPump(UniqueFd ep1, GadgetDevice& device)
    : ep1_(std::move(ep1)), device_(device), thread_([this] { Run(); }) {}

InputPump::~InputPump() {
  stop_ = true;
  changed_.notify_all();
  // A write the host never collects blocks; a signal without SA_RESTART ends it.
  for (int tries = 0; !finished_ && tries < 400; ++tries) {
    pthread_kill(thread_.native_handle(), SIGUSR1);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  thread_.join();
}

void InputPump::Enable() {
  device_.Connect();
  {
    const std::lock_guard lock(mutex_);
    enabled_ = true;
  }
  changed_.notify_all();
}

void InputPump::Disable() {
  {
    const std::lock_guard lock(mutex_);
    enabled_ = false;
  }
  device_.Disconnect();
  changed_.notify_all();
}

bool InputPump::WaitEnabled() {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, std::chrono::milliseconds(50), [this] { return enabled_ || stop_; });
  return enabled_ && !stop_;
}

void InputPump::Run() {
  const std::size_t length = device_.InputReportLength();
  std::vector<uint8_t> buffer(length * 64);
  bool failing = false;
  while (!stop_) {
    if (!WaitEnabled()) continue;
    const std::size_t bytes = device_.TakeInputReports(buffer);
    if (bytes == 0) {
      device_.WaitForNextReport(kIdlePollMs);
      continue;
    }
    for (std::size_t at = 0; at + length <= bytes && !stop_; at += length) {
      // Without report IDs only the data bytes go on the wire: drop the leading ID byte.
      const auto packet = std::span<const uint8_t>(buffer).subspan(at + 1, length - 1);
      if (WriteAll(ep1_.Get(), packet)) {
        ++sent_;
        failing = false;
        continue;
      }
      if (errno != EINTR && !failing) {
        std::fprintf(stderr, "qtx-gpsdo-gadget: ep1 write: %s\n", std::strerror(errno));
        failing = true;
      }
      // The host went away mid-transfer; the rest of this batch is lost, as on a real link.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      break;
    }
  }
  finished_ = true;
}

Endpoint0::Endpoint0(const std::filesystem::path& mountDir,
                     std::span<const uint8_t> reportDescriptor)
    : ep0_(::open((mountDir / "ep0").c_str(), O_RDWR | O_CLOEXEC)) {
  if (!ep0_) throw Failure("cannot open " + (mountDir / "ep0").string());
  if (!WriteAll(ep0_.Get(), FunctionFsDescriptors(reportDescriptor.size()))) {
    throw Failure("ep0 refused the descriptors");
  }
  if (!WriteAll(ep0_.Get(), FunctionFsStrings())) throw Failure("ep0 refused the strings");
}

UniqueFd Endpoint0::OpenEp1(const std::filesystem::path& mountDir) const {
  UniqueFd ep1(::open((mountDir / "ep1").c_str(), O_RDWR | O_CLOEXEC));
  if (!ep1) throw Failure("cannot open " + (mountDir / "ep1").string());
  return ep1;
}

void Endpoint0::Serve(HidControl& control, InputPump& pump,
                      const volatile std::sig_atomic_t& stop) {
  std::array<usb_functionfs_event, 4> events{};
  while (stop == 0) {
    const ssize_t got = ::read(ep0_.Get(), events.data(), sizeof events);
    if (got < 0) {
      if (errno == EINTR) continue;
      // The host gave up on a control request before it was answered (a slow guest): that
      // request is gone, the next one comes as usual.
      if (errno == EIDRM) {
        Log("ep0: the host cancelled a control request");
        continue;
      }
      std::fprintf(stderr, "qtx-gpsdo-gadget: ep0 read: %s\n", std::strerror(errno));
      return;
    }
    const std::size_t count = static_cast<std::size_t>(got) / sizeof(usb_functionfs_event);
    for (std::size_t i = 0; i < count; ++i) {
      const usb_functionfs_event& event = events[i];
      switch (event.type) {
        case FUNCTIONFS_ENABLE: pump.Enable(); break;
        case FUNCTIONFS_DISABLE: pump.Disable(); break;
        case FUNCTIONFS_SETUP: {
          const usb_ctrlrequest& s = event.u.setup;
          AnswerSetup(control, SetupRequest{s.bRequestType, s.bRequest, le16toh(s.wValue),
                                            le16toh(s.wIndex), le16toh(s.wLength)});
          continue;
        }
        default: break;
      }
      std::fprintf(stderr, "qtx-gpsdo-gadget: %s\n", EventName(event.type));
    }
  }
}

void Endpoint0::AnswerSetup(HidControl& control, const SetupRequest& request) {
  const bool in = (request.requestType & 0x80) != 0;
  const ControlAnswer answer = control.OnSetup(request);
  uint8_t none = 0;
  switch (answer.kind) {
    case ControlAnswer::Kind::Send:
      if (!WriteAll(ep0_.Get(), answer.data)) Log("ep0 data stage (IN) failed");
      return;
    case ControlAnswer::Kind::Receive: {
      std::vector<uint8_t> data(std::min<std::size_t>(request.length, kMaxControlData));
      const ssize_t got = ::read(ep0_.Get(), data.data(), data.size());
      if (got < 0) {
        Log("ep0 data stage (OUT) failed");
        return;
      }
      data.resize(static_cast<std::size_t>(got));
      control.OnReceived(request, data);
      return;
    }
    case ControlAnswer::Kind::Acknowledge:
      if (::read(ep0_.Get(), &none, 0) < 0) Log("ep0 status stage failed");
      return;
    case ControlAnswer::Kind::Stall:
      // FunctionFS stalls when ep0 is used against the request's direction.
      std::fprintf(stderr, "qtx-gpsdo-gadget: stall %02X %02X %04X\n", request.requestType,
                   request.request, request.value);
      if (in) {
        [[maybe_unused]] const ssize_t r = ::read(ep0_.Get(), &none, 0);
      } else {
        [[maybe_unused]] const ssize_t w = ::write(ep0_.Get(), &none, 0);
      }
      return;
  }
}

}  // namespace qtx::gadget
