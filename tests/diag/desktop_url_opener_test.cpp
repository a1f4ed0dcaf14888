// The desktop opener hands the address to the real xdg-open exactly as encoded, and tells of
// every failure of it, whatever its kind, without waiting for it.
#include "desktop_url_opener.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>
#include <optional>
#include <string>

#include "support/log_capture.h"

namespace qtx {
namespace {

// xdg-open outside a desktop session: it starts $BROWSER, here a test's own command.
class DesktopUrlOpenerTest : public ::testing::Test {
 protected:
  // qgetenv gives a null QByteArray for a variable that is not set, and TearDown relies on that to
  // tell unset from empty. All values are saved before the first one is cleared.
  void SetUp() override {
    for (const char* name : kDesktopVariables) saved_.emplace_back(name, qgetenv(name));
    // With one of these still set, xdg-open could pick a desktop's own opener instead of the
    // command in BROWSER.
    for (const char* name : kDesktopVariables) qunsetenv(name);
    ASSERT_TRUE(dir_.isValid());
    // The browser stand-in records the address it was given.
    const QString script = dir_.filePath(QStringLiteral("browser"));
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // $0 is the script's own path, so the address lands beside it as browser.url, the file
    // AddressGiven reads. printf '%s' adds no newline and leaves percent signs alone, which allows
    // an exact comparison.
    file.write("#!/bin/sh\nprintf '%s' \"$1\" > \"$0.url\"\n");
    // Closing flushes the text, and Linux refuses to execute a file that is still open for
    // writing.
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    recordingBrowser_ = script.toLocal8Bit();
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      // A variable that was set but empty is put back as empty; only a null value means it has to
      // be removed again.
      if (value.isNull()) qunsetenv(name); else qputenv(name, value);
    }
  }
  void UseBrowser(const QByteArray& command) { qputenv("BROWSER", command); }
  std::optional<std::string> AddressGiven() const {
    QFile file(dir_.filePath(QStringLiteral("browser.url")));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll().toStdString();
  }

  static constexpr const char* kDesktopVariables[] = {
      "BROWSER", "DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION",
      "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"};
  std::vector<std::pair<const char*, QByteArray>> saved_;
  QTemporaryDir dir_;
  QByteArray recordingBrowser_;
};

TEST_F(DesktopUrlOpenerTest, KeepsPercentEscapes) {
  UseBrowser(recordingBrowser_);
  // The query holds an encoded space, &, =, % and comma. Decoding on the way would change its
  // meaning: %26 would turn into a separator between parameters.
  const std::string address =
      "https://www.qtx-clocks.example/diagnostics/7306/diag.php?v=1.10&sn=A%20B%26C%3DD%25E"
      "&lat=51%2C48&os=Windows%2011%20%28v10.0.22000%29";
  DesktopUrlOpener opener;
  std::optional<std::string> failed;
  opener.SetLaterFailureHandler([&failed](const std::string& a) { failed = a; });
  // True only tells that the program was started. How it ended arrives later through the failure
  // handler.
  ASSERT_TRUE(opener.Open(address));
  // qWaitFor keeps the event loop running while it polls.
  ASSERT_TRUE(QTest::qWaitFor([this] { return AddressGiven().has_value(); }, 10'000));
  EXPECT_EQ(AddressGiven(), address);
  // A failure would be reported only after the browser has run, so the handler gets a little
  // longer before its silence counts.
  QTest::qWait(50);
  EXPECT_FALSE(failed.has_value());
}

TEST_F(DesktopUrlOpenerTest, AnOpenerThatFindsNoBrowserIsToldWithTheWholeAddress) {
  // As xdg-utils without a browser: xdg-open exits 3.
  UseBrowser("false");
  const std::string address = "https://www.google.com/maps/search/?api=1&query=51.4778161,-0.001467";
  DesktopUrlOpener opener;
  std::optional<std::string> failed;
  opener.SetLaterFailureHandler([&failed](const std::string& a) { failed = a; });
  ASSERT_TRUE(opener.Open(address));
  ASSERT_TRUE(QTest::qWaitFor([&failed] { return failed.has_value(); }, 10'000));
  EXPECT_EQ(*failed, address);
}

TEST_F(DesktopUrlOpenerTest, AMissingOpenerFailsAtOnce) {
  // A program that cannot be started is reported by the return value itself, so no handler is set.
  DesktopUrlOpener opener("qtx-no-such-opener-program");
  EXPECT_FALSE(opener.Open("https://www.qtx-clocks.example/"));
}

TEST_F(DesktopUrlOpenerTest, EachAddressIsLoggedUnderQtxLinksWhenSwitchedOn) {
  UseBrowser("true");
  const testing::LogCapture capture;
  DesktopUrlOpener opener;
  opener.Open("https://www.qtx-clocks.example/a");
  EXPECT_TRUE(testing::LogCapture::messages().empty());
  QLoggingCategory::setFilterRules(QStringLiteral("qtx.links.debug=true"));
  opener.Open("https://www.qtx-clocks.example/b");
  // Only the first message is checked, so further ones after it do no harm.
  ASSERT_GE(testing::LogCapture::messages().size(), 1u);
  EXPECT_EQ(testing::LogCapture::messages()[0].first, "qtx.links");
  EXPECT_EQ(testing::LogCapture::messages()[0].second, "opening https://www.qtx-clocks.example/b");
  // Filter rules hold for the whole process and would otherwise stay on for later tests.
  QLoggingCategory::setFilterRules(QStringLiteral("qtx.links.debug=false"));
}

}  // namespace
}  // namespace qtx
