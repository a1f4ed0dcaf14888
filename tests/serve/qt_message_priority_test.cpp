// Qt's messages in the service: their journal priorities, and off the journal's stream the
// handler that was there before gets them unchanged, and gets its place back afterwards.
#include <gtest/gtest.h>

#include <QString>
#include <vector>

#include "log_priority.h"

namespace qtx::serve {
namespace {

TEST(QtMessagePriority, CriticalAndFatalAreErrorsThenWarningInfoDebug) {
  const std::pair<QtMsgType, int> cases[] = {
      {QtFatalMsg, 3}, {QtCriticalMsg, 3}, {QtWarningMsg, 4}, {QtInfoMsg, 6}, {QtDebugMsg, 7}};
  for (const auto& [type, priority] : cases) {
    EXPECT_EQ(static_cast<int>(PriorityOfQtMessage(type)), priority) << type;
  }
}

std::vector<QString> gSeen;

void Capture(QtMsgType, const QMessageLogContext&, const QString& message) {
  gSeen.push_back(message);
}

TEST(QtMessagePriority, OffTheJournalTheHandlerBeforeGetsTheMessageAndItsPlaceBack) {
  gSeen.clear();
  const QtMessageHandler original = qInstallMessageHandler(Capture);
  {
    const QtMessagePriorities priorities;
    qWarning("the socket went away");
  }
  qWarning("after");
  EXPECT_EQ(qInstallMessageHandler(original), &Capture);
  EXPECT_EQ(gSeen, (std::vector<QString>{QStringLiteral("the socket went away"),
                                         QStringLiteral("after")}));
}

}  // namespace
}  // namespace qtx::serve
