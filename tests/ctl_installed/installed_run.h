// Runs the installed qtx-gpsdoctl as a user runs it, against its simulation, and collects what it
// printed and what reached the simulated devices.
#pragma once

#include <QProcessEnvironment>
#include <QStringList>
#include <cstdint>
#include <string>
#include <vector>

namespace qtx::testing {

struct ProgramRun {
  int exitCode = -1;
  std::string out;
  std::string err;
  std::vector<std::string> record;  // the simulation's record: "SERIAL hex" per report
};

// Runs the installed program with --simulate (or QTX_SIMULATE=1) before arguments and
// QTX_SIM_RECORD pointing into a fresh folder. The runs of one test share the simulated family
// of the test program's QTX_SIMULATE_STATE unless environment names another.
ProgramRun RunInstalled(const QStringList& arguments, bool simulateByEnvironment = false,
                        const QProcessEnvironment& environment =
                            QProcessEnvironment::systemEnvironment());

std::string Hex(const std::vector<uint8_t>& bytes);
// A report as it must arrive: bytes given, zeros up to 65.
std::string LiteralReport(std::initializer_list<uint8_t> bytes);

}  // namespace qtx::testing
