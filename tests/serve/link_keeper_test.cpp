// The link keeper's side: what it removes when the service's pipe ends, and what it leaves.
#include "link_keeper.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <string>

namespace qtx::serve {
namespace {

namespace fs = std::filesystem;

TEST(LinkKeeperTest, RemovesOnlyTheLinksThatStillNameTheServicesTerminals) {
  QTemporaryDir dir;
  const std::string ours = dir.filePath(QStringLiteral("QTX8A10473")).toStdString();
  const std::string retaken = dir.filePath(QStringLiteral("QTX10B20981")).toStdString();
  const std::string gone = dir.filePath(QStringLiteral("QTX_1")).toStdString();
  fs::create_symlink("/dev/pts/777", ours);
  fs::create_symlink("/dev/pts/778", retaken);  // another service's terminal since

  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const std::string records = ours + std::string(1, '\0') + "/dev/pts/777" + std::string(1, '\0') + retaken +
                              std::string(1, '\0') + "/dev/pts/999" + std::string(1, '\0') + gone +
                              std::string(1, '\0') + "/dev/pts/780" + std::string(1, '\0') + "cut-off";
  ASSERT_EQ(::write(ends[1], records.data(), records.size()), static_cast<ssize_t>(records.size()));
  ::close(ends[1]);  // the service is gone

  // The keeper ignores the signals that stop the service; put this process's own back after.
  std::map<int, void (*)(int)> saved;
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGPIPE}) saved[s] = std::signal(s, SIG_DFL);
  EXPECT_EQ(RunLinkKeeper(ends[0]), 0);
  for (const auto& [s, handler] : saved) std::signal(s, handler);
  ::close(ends[0]);

  EXPECT_FALSE(fs::exists(fs::symlink_status(ours)));
  EXPECT_EQ(fs::read_symlink(retaken), "/dev/pts/778");
  EXPECT_FALSE(fs::exists(fs::symlink_status(gone)));
}

}  // namespace
}  // namespace qtx::serve
