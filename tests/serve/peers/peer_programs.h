// The programs the peer tests run, from the build and from the Debian packages, and the
// environment the service runs in there.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

namespace qtx::peers {

inline const QString kGpsdoctl = QStringLiteral(QTX_GPSDOCTL_PATH);
inline const QString kGpsd = QStringLiteral(QTX_GPSD_PATH);
inline const QString kGpspipe = QStringLiteral(QTX_GPSPIPE_PATH);
inline const QString kPromtool = QStringLiteral(QTX_PROMTOOL_PATH);
inline const QString kPrometheus = QStringLiteral(QTX_PROMETHEUS_PATH);
// A sanitizer build of the service reports the system libraries' own leaks at exit otherwise.
inline const QStringList kServeEnvironment{
    QStringLiteral("LSAN_OPTIONS=suppressions=" QTX_LSAN_SUPPRESSIONS)};

// The service's environment with a runtime folder of the test's own, where it keeps its device
// locks, so services of tests running at the same time never meet in /run.
inline QStringList ServeEnvironment(const QString& runtimeFolder) {
  return kServeEnvironment + QStringList{QStringLiteral("XDG_RUNTIME_DIR=") + runtimeFolder};
}

// gpsd in the foreground, read-only on device (it never writes to the receiver), polling it at
// once without waiting for a client, listening on 127.0.0.1:port with its control socket.
inline QStringList GpsdArguments(uint16_t port, const QString& controlSocket, const QString& device) {
  return {QStringLiteral("-N"), QStringLiteral("-b"), QStringLiteral("-n"), QStringLiteral("-S"),
          QString::number(port), QStringLiteral("-F"), controlSocket, device};
}

}  // namespace qtx::peers
