// qtx-gpsdoctl --simulate simulate ...: plugs the simulated devices in and out and gives them
// faults, for the later runs too.
#include <QCommandLineParser>

#include "cli_parser.h"
#include "commands.h"
#include "device_choice.h"
#include "exit_codes.h"
#include "simulated_family.h"

namespace qtx::ctl {

namespace {

// Changes the simulated devices as one action word asks: it picks the devices, by serial or the
// whole family, then runs the branch that matches the action and the number of words. Each branch
// returns its own exit code, so input that fits none of them reaches the usage error at the end.
// The devices and their faults belong to the family in the context; this code only points to them.
constexpr char kUsage[] =
    "simulate [--serial S] plug | unplug | fault KIND... | clear | state";

QString SimulateDescription() {
  return QStringLiteral(
      "Changes the simulated family of --simulate, for this run and the later ones (the state "
      "is kept in QTX_SIMULATE_STATE, or in $XDG_RUNTIME_DIR/qtx-gpsdo/simulation.json; "
      "--simulate-reset starts afresh). Without --serial every device is changed.\n"
      "plug, unplug: plugs the devices in or takes them away.\n"
      "fault KIND...: reads-back-other (takes every setting and keeps its old ones), "
      "receiver-silent (no receiver bytes), no-fix (the receiver never finds a fix), "
      "antenna-shorted, signal-lost (no GNSS signal), unplug-after=N (taken away when N more "
      "commands have reached it).\n"
      "clear: takes every fault away.\n"
      "state: prints where the state is kept and what it holds.");
}

// Applies one fault word to faults; false for an unknown word.
bool AddFault(const QString& word, sim::SimulatedFaults& faults) {
  if (word == QStringLiteral("reads-back-other")) {
    faults.readsBackOther = true;
  } else if (word == QStringLiteral("receiver-silent")) {
    faults.receiverSilent = true;
  } else if (word == QStringLiteral("no-fix")) {
    faults.noFix = true;
  } else if (word == QStringLiteral("antenna-shorted")) {
    faults.antennaShorted = true;
  } else if (word == QStringLiteral("signal-lost")) {
    faults.signalLost = true;
  } else if (word.startsWith(QStringLiteral("unplug-after="))) {
    bool ok = false;
    // The prefix "unplug-after=" is 13 characters long. An empty or partly numeric rest, as in
    // "unplug-after=5x", leaves ok false.
    const int count = word.mid(13).toInt(&ok);
    // Zero is refused, which leaves it free to mean "not given" when RunSimulate merges the
    // faults.
    if (!ok || count < 1 || count > 100000) return false;
    faults.unplugAfterReports = count;
  } else {
    return false;
  }
  return true;
}

}  // namespace

int RunSimulate(CtlContext& context, const QStringList& arguments) {
  QCommandLineParser parser;
  parser.addOption(SerialOption());
  parser.addPositionalArgument(QStringLiteral("ACTION"), QStringLiteral("What to change."),
                               QStringLiteral("plug|unplug|fault KIND...|clear|state"));
  if (const auto done = ParseCommand(parser, QString::fromLatin1(kUsage), SimulateDescription(),
                                     arguments, context)) {
    return *done;
  }
  // The family is there only when the run is simulated; this check has to stay ahead of every use
  // of it below.
  SimulatedFamily* family = context.simulation;
  if (family == nullptr) {
    context.err << "qtx-gpsdoctl simulate: changes the simulated devices only; give --simulate\n";
    return kExitUsage;
  }
  const QStringList words = parser.positionalArguments();
  // Without words this is an empty string, which matches no action and ends in the usage error.
  const QString action = words.value(0);
  std::vector<sim::SimDevice*> devices;
  if (const QString serial = parser.value(QStringLiteral("serial")); !serial.isEmpty()) {
    sim::SimDevice* device = family->DeviceBySerial(serial.toStdString());
    // An unknown serial stops the run before anything is changed, and the message lists the
    // serials that do exist.
    if (device == nullptr) {
      std::string serials;
      for (const std::string& s : family->Serials()) serials += (serials.empty() ? "" : ", ") + s;
      context.err << "qtx-gpsdoctl simulate: the simulation has no device "
                  << PrintableText(Utf8(serial)) << " (it has " << serials << ")\n";
      return kExitUsage;
    }
    devices.push_back(device);
  } else {
    // Takes unplugged devices as well as plugged ones if the family lists them, with no filter
    // here.
    for (const std::string& s : family->Serials()) devices.push_back(family->DeviceBySerial(s));
  }

  // The word count is part of the match, here and for plug, unplug and clear: "state now" is a
  // usage error, not a state with a word ignored.
  if (action == QStringLiteral("state") && words.size() == 1) {
    // Saves first and then loads the file again, so the output shows what is really stored and not
    // just what is in memory.
    if (!family->Save()) return kExitDeviceError;
    std::string error;
    const auto state = family->File().Load(error);
    // The path is printed even when loading fails, followed by the reason in place of the state.
    context.out << "# " << family->File().Path() << "\n"
                << (state ? sim::SimulationStateText(*state) : error + "\n");
    return state ? kExitOk : kExitDeviceError;
  }
  if ((action == QStringLiteral("plug") || action == QStringLiteral("unplug")) &&
      words.size() == 1) {
    for (sim::SimDevice* device : devices)
      family->SetPluggedToStay(*device, action == QStringLiteral("plug"));
    return kExitOk;
  }
  if (action == QStringLiteral("clear") && words.size() == 1) {
    // Assigning an empty value resets every fault at once, the unplug count included. Whether a
    // device is plugged in is not set here.
    for (sim::SimDevice* device : devices) family->Faults(*device) = {};
    return kExitOk;
  }
  // Needs at least one word after fault; "fault" alone is a usage error.
  if (action == QStringLiteral("fault") && words.size() > 1) {
    // The words are collected here before a device is touched. In "fault no-fix typo" the second
    // word fails and no device gets the first fault.
    sim::SimulatedFaults faults;
    for (const QString& word : words.mid(1)) {
      if (!AddFault(word, faults)) {
        context.err << "qtx-gpsdoctl simulate: " << PrintableText(Utf8(word))
                    << ": not a fault (reads-back-other, receiver-silent, no-fix, "
                       "antenna-shorted, signal-lost, unplug-after=N)\n";
        return kExitUsage;
      }
    }
    for (sim::SimDevice* device : devices) {
      // A reference into the family, so the lines below change the device's faults in place.
      sim::SimulatedFaults& held = family->Faults(*device);
      // Faults add up: a device that has no-fix and is given signal-lost ends with both. Only
      // clear takes them away.
      held.readsBackOther |= faults.readsBackOther;
      held.receiverSilent |= faults.receiverSilent;
      held.noFix |= faults.noFix;
      held.antennaShorted |= faults.antennaShorted;
      held.signalLost |= faults.signalLost;
      // The count cannot be combined like the flags, so a new one replaces the old. When none was
      // given it is 0 and the device keeps the count it had.
      if (faults.unplugAfterReports > 0) held.unplugAfterReports = faults.unplugAfterReports;
    }
    return kExitOk;
  }
  // Reached by a missing or unknown action and by a known one with the wrong number of words.
  context.err << "qtx-gpsdoctl simulate: expected plug, unplug, fault KIND..., clear or state "
                 "(see qtx-gpsdoctl simulate --help)\n";
  return kExitUsage;
}

}  // namespace qtx::ctl
