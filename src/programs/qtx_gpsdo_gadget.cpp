// qtx-gpsdo-gadget: serves the simulated device as a real USB HID device through configfs and FunctionFS.
#include <fcntl.h>
#include <getopt.h>
#include <signal.h>

#include <QString>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include "configfs_gadget.h"
#include "function_fs.h"
#include "gadget_device.h"
#include "hid_control.h"
#include "device/device_family.h"
#include "device/family_report_descriptor.h"

namespace {

// Runs the simulated device as a USB gadget from start to clean removal. main parses the options,
// installs the signal handlers and hands over to Serve, which builds the gadget piece by piece,
// plugs it into a controller last and then answers control requests on the main thread. A stop
// signal sets this flag and interrupts the blocking read, so Serve returns and its locals undo the
// setup in reverse. The handlers must be in place before the gadget exists.
volatile std::sig_atomic_t g_stop = 0;

void OnStopSignal(int) { g_stop = 1; }
// Empty on purpose: a caught SIGUSR1 makes a blocking call return with EINTR, while its default
// action would end the process.
void OnWakeSignal(int) {}

struct Options {
  qtx::sim::DeviceIdentity identity;
  qtx::sim::ReceiverConfig receiver;
  uint8_t format = 1;
  std::string record;
  std::string name = "qtx";
  // Empty means no choice was made: Serve then takes the first controller.
  std::string udc;
  std::string configfs = "/sys/kernel/config";
  std::string ffsDir;
};

void Usage(const char* program) {
  std::fprintf(stderr,
               "Usage: %s [options]\n"
               "  --vid N --pid N --release N   device descriptor (0x prefix for hex)\n"
               "  --serial S --manufacturer S --product S   device strings\n"
               "  --format N            configuration report format byte (default 1)\n"
               "  --record FILE         append every feature report received, one hex line each\n"
               "  --fix-after-ms N --solution-period-ms N --seed N   the receiver\n"
               "  --name NAME           configfs gadget and FunctionFS instance name (default qtx)\n"
               "  --udc NAME            device controller to plug into (default: the first)\n"
               "  --configfs DIR        configfs mount point (default /sys/kernel/config)\n"
               "  --ffs-dir DIR         where to mount FunctionFS (default /run/qtx-gadget/NAME)\n"
               "Runs until SIGTERM or SIGINT, then unplugs and removes the gadget.\n",
               program);
}

// Base 0 lets the prefix choose the radix: 0x10 is 16, 10 is ten, and 010 is octal, so 8.
std::optional<unsigned long> Number(const char* text, unsigned long max) {
  char* end = nullptr;
  // strtoul reports overflow only through errno and never clears it, so a stale value would reject
  // a good number.
  errno = 0;
  const unsigned long value = std::strtoul(text, &end, 0);
  // end == text means there were no digits, as in an empty argument; a character left at end
  // rejects input such as 12x.
  if (errno != 0 || end == text || *end != '\0' || value > max) return std::nullopt;
  return value;
}

std::optional<Options> Parse(int argc, char** argv) {
  // Keys run from 1 to 16, clear of the -1 that ends the loop and of the '?' getopt_long returns
  // for an unknown option.
  enum Key { kVid = 1, kPid, kRelease, kSerial, kManufacturer, kProduct, kFormat, kRecord,
             kFixAfter, kPeriod, kSeed, kName, kUdc, kConfigfs, kFfsDir, kHelp };
  static const option kLong[] = {
      {"vid", required_argument, nullptr, kVid},
      {"pid", required_argument, nullptr, kPid},
      {"release", required_argument, nullptr, kRelease},
      {"serial", required_argument, nullptr, kSerial},
      {"manufacturer", required_argument, nullptr, kManufacturer},
      {"product", required_argument, nullptr, kProduct},
      {"format", required_argument, nullptr, kFormat},
      {"record", required_argument, nullptr, kRecord},
      {"fix-after-ms", required_argument, nullptr, kFixAfter},
      {"solution-period-ms", required_argument, nullptr, kPeriod},
      {"seed", required_argument, nullptr, kSeed},
      {"name", required_argument, nullptr, kName},
      {"udc", required_argument, nullptr, kUdc},
      {"configfs", required_argument, nullptr, kConfigfs},
      {"ffs-dir", required_argument, nullptr, kFfsDir},
      {"help", no_argument, nullptr, kHelp},
      {nullptr, 0, nullptr, 0},
  };
  // Defaults go in before the loop, so an option given on the command line overrides them.
  Options o;
  // A receiver that navigates at 10 Hz, so one message in ten refreshes the window every second.
  o.receiver.solutionPeriodMs = 100;
  o.receiver.fixAfterMs = 3000;
  // Ties simulated time zero to the computer's current time, in milliseconds since the Unix epoch.
  o.receiver.utcAtSimZeroMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::system_clock::now().time_since_epoch())
                                  .count();
  int key = 0;
  // The empty short-option string leaves only the long forms; anything else comes back as '?' and
  // ends in the default case.
  while ((key = getopt_long(argc, argv, "", kLong, nullptr)) != -1) {
    const auto u16 = [&] { return Number(optarg, 0xFFFF); };
    const auto u16text = [&] { return QString::fromUtf8(optarg).toStdU16String(); };
    std::optional<unsigned long> n;
    switch (key) {
      // A bad number rejects the whole command line rather than keeping the default. The range
      // check in Number comes first, so the narrowing cast loses nothing.
      case kVid: if (!(n = u16())) return std::nullopt; o.identity.vendorId = static_cast<uint16_t>(*n); break;
      case kPid: if (!(n = u16())) return std::nullopt; o.identity.productId = static_cast<uint16_t>(*n); break;
      case kRelease: if (!(n = u16())) return std::nullopt; o.identity.releaseNumber = static_cast<uint16_t>(*n); break;
      case kSerial: o.identity.serial = u16text(); break;
      case kManufacturer: o.identity.manufacturer = u16text(); break;
      case kProduct: o.identity.product = u16text(); break;
      case kFormat: if (!(n = Number(optarg, 0xFF))) return std::nullopt; o.format = static_cast<uint8_t>(*n); break;
      case kRecord: o.record = optarg; break;
      case kFixAfter: if (!(n = Number(optarg, 86'400'000))) return std::nullopt; o.receiver.fixAfterMs = static_cast<int64_t>(*n); break;
      // A period of 0 is refused here because Number checks only the upper limit.
      case kPeriod: if (!(n = Number(optarg, 60'000)) || *n == 0) return std::nullopt; o.receiver.solutionPeriodMs = static_cast<int64_t>(*n); break;
      case kSeed: if (!(n = Number(optarg, 0xFFFFFFFF))) return std::nullopt; o.receiver.seed = *n; break;
      case kName: o.name = optarg; break;
      case kUdc: o.udc = optarg; break;
      case kConfigfs: o.configfs = optarg; break;
      case kFfsDir: o.ffsDir = optarg; break;
      // kHelp has no case of its own, so --help also prints the usage text and exits with 2.
      default: return std::nullopt;
    }
  }
  // getopt_long leaves optind at the first argument that is not an option, so a stray word is an
  // error. An empty name would leave the gadget and the default mount directory without a name.
  if (optind != argc || o.name.empty()) return std::nullopt;
  // Derived after the loop so that the order of --name and --ffs-dir does not matter: --name lab
  // gives /run/qtx-gadget/lab.
  if (o.ffsDir.empty()) o.ffsDir = "/run/qtx-gadget/" + o.name;
  return o;
}

std::string Utf8(const std::u16string& text) { return QString::fromStdU16String(text).toStdString(); }

void InstallHandlers() {
  struct sigaction stop {};
  stop.sa_handler = OnStopSignal;
  sigemptyset(&stop.sa_mask);
  stop.sa_flags = 0;  // no SA_RESTART: a blocked ep0 read must return
  sigaction(SIGTERM, &stop, nullptr);
  sigaction(SIGINT, &stop, nullptr);
  struct sigaction wake {};
  wake.sa_handler = OnWakeSignal;
  sigemptyset(&wake.sa_mask);
  // Again no SA_RESTART, or the interrupted call would resume instead of returning.
  wake.sa_flags = 0;
  sigaction(SIGUSR1, &wake, nullptr);
}

// Returns 1 for the failures it reports itself; exceptions from the setup go to main after the
// locals already built have been destroyed.
int Serve(const Options& o) {
  using namespace qtx::gadget;
  const std::string udc = o.udc.empty() ? FirstUdc() : o.udc;
  if (udc.empty()) {
    std::fprintf(stderr, "qtx-gpsdo-gadget: no USB device controller (load dummy_hcd?)\n");
    return 1;
  }
  UniqueFd record;
  if (!o.record.empty()) {
    // O_TRUNC empties the file at the start of each run, and O_APPEND then puts every write at its
    // end. Opening it before the gadget is built means a bad path leaves nothing to undo.
    record = UniqueFd(::open(o.record.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644));
    if (!record) {
      std::perror(("qtx-gpsdo-gadget: " + o.record).c_str());
      return 1;
    }
  }
  const UsbIdentity usb{o.identity.vendorId, o.identity.productId, o.identity.releaseNumber,
                        Utf8(o.identity.manufacturer), Utf8(o.identity.product),
                        Utf8(o.identity.serial)};
  // Endpoint0 and HidControl get the same descriptor, so both work from one report layout.
  const auto& descriptor = qtx::family::kReportDescriptor;

  // Declaration order is teardown order reversed: unplug first, configfs last.
  ConfigfsGadget gadget(o.configfs, o.name, usb);
  // Needs the function name from the gadget, and ep0 in turn needs the mounted directory, so these
  // lines cannot be swapped.
  FunctionFsMount mount(gadget.FunctionName(), o.ffsDir);
  Endpoint0 ep0(mount.Dir(), descriptor);
  // The record descriptor's ownership moves into the device; without --record an empty UniqueFd is
  // passed.
  GadgetDevice device(o.identity, o.receiver, o.format, std::move(record));
  HidControl control(descriptor, qtx::family::kReportDataBytes, device);

  // Only the main thread takes the stop signals, so they interrupt its ep0 read.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  // A new thread inherits its creator's signal mask, so the block must come before the pump is
  // built and the unblock after it. A stop signal that arrives in between stays pending and is
  // delivered at the unblock.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  InputPump pump(ep0.OpenEp1(mount.Dir()), device);
  pthread_sigmask(SIG_UNBLOCK, &stopSignals, nullptr);

  // Plugging in comes last, once everything that serves the host is ready. As the last local it is
  // also the first one destroyed.
  const UdcBinding plugged(gadget.UdcFile(), udc);
  std::fprintf(stderr, "qtx-gpsdo-gadget: %04x:%04x release %04x serial %s plugged into %s\n",
               usb.vendorId, usb.productId, usb.release, usb.serial.c_str(), udc.c_str());
  ep0.Serve(control, pump, g_stop);
  std::fprintf(stderr, "qtx-gpsdo-gadget: stopping after %zu input packets\n", pump.PacketsSent());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = Parse(argc, argv);
  if (!options) {
    Usage(argv[0]);
    return 2;
  }
  // Must precede Serve: the default action of SIGTERM would end the process without running the
  // destructors that remove the gadget.
  InstallHandlers();
  // Catching here also ensures the stack is unwound; with an uncaught exception the destructors in
  // Serve might not run.
  try {
    return Serve(*options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qtx-gpsdo-gadget: %s\n", e.what());
    return 1;
  }
}
