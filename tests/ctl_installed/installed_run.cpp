// Running the installed qtx-gpsdoctl.
#include "ctl_installed/installed_run.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace qtx::testing {

// Starts the program with its record file in a temporary folder, waits for it to end and copies
// exit code, output and record into a ProgramRun. The record is read before returning because the
// folder is deleted with dir. A run that does not finish keeps exit code -1 and empty texts.
ProgramRun RunInstalled(const QStringList& arguments, bool simulateByEnvironment,
                        const QProcessEnvironment& environment) {
  QTemporaryDir dir;
  const QString record = dir.filePath(QStringLiteral("record.txt"));
  QProcess process;
  QProcessEnvironment all = environment;
  // Inserted after the copy, so it replaces a record path the caller's environment may hold.
  all.insert(QStringLiteral("QTX_SIM_RECORD"), record);
  if (simulateByEnvironment) all.insert(QStringLiteral("QTX_SIMULATE"), QStringLiteral("1"));
  process.setProcessEnvironment(all);
  QStringList words = arguments;
  if (!simulateByEnvironment) words.prepend(QStringLiteral("--simulate"));
  process.start(QStringLiteral(QTX_INSTALLED_CTL), words);
  ProgramRun run;
  if (!process.waitForFinished(15000)) {
    process.kill();
    process.waitForFinished();
    return run;
  }
  // A crash gives -1 too, which no expected exit code matches.
  run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.out = process.readAllStandardOutput().toStdString();
  run.err = process.readAllStandardError().toStdString();
  QFile file(record);
  // Without a record file the record stays empty, just as when nothing was sent.
  if (file.open(QIODevice::ReadOnly)) {
    for (const QByteArray& line : file.readAll().split('\n')) {
      if (!line.isEmpty()) run.record.push_back(line.toStdString());
    }
  }
  return run;
}

std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string text;
  for (uint8_t b : bytes) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02x", b);
    text += digits;
  }
  return text;
}

std::string LiteralReport(std::initializer_list<uint8_t> bytes) {
  std::vector<uint8_t> report(bytes);
  // Pads with zeros to 65 bytes, so the hex text has 130 digits.
  report.resize(65, 0);
  return Hex(report);
}

}  // namespace qtx::testing
