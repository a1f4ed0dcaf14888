// The system clock on Linux: the desktop's time service (org.freedesktop.timedate1) on the
// system bus; clock_settime only where no time service runs and this process holds
// CAP_SYS_TIME, never after the service answered.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include "direct_clock.h"
#include "gnss/system_clock.h"

class QDBusConnection;
class QDBusMessage;

namespace qtx {

class LinuxSystemClock final : public SystemClock {
 public:
  // The machine's system bus and this process's own clock.
  LinuxSystemClock();
  // The bus at busAddress (a D-Bus address) and direct, which must outlive this clock.
  LinuxSystemClock(QString busAddress, DirectClock& direct);
  ~LinuxSystemClock() override;

  // One call at a time: a request while the previous one is unanswered is refused at once.
  void SetSystemTime(const SystemTime& record, bool interactive, Answered answered) override;

 private:
  // The connection, made again after it was lost, so a bus that comes back is used again.
  QDBusConnection Bus();
  void Answer(const QDBusMessage& reply, int64_t unix_us, int64_t requested_at,
              const Answered& answered);
  // Where no time service can be asked: sets the clock directly when this process may.
  ClockAnswer SetDirectlyOr(ClockOutcome refusal, const std::string& why, int64_t unix_us,
                            int64_t requested_at);

  std::optional<QString> busAddress_;  // none: the system bus
  QString connectionName_;
  std::unique_ptr<DirectClock> ownDirect_;
  DirectClock* direct_;
  bool pending_ = false;
  bool busUsed_ = false;  // a connection under connectionName_ was asked for
  QObject replies_;  // owns the reply watchers; destroyed first, so no reply outlives us
};

}  // namespace qtx
