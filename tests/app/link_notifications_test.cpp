// The window's signal and antenna over time: the status text says how long the signal has been
// lost, and the desktop is told when the signal or the antenna is lost and back, through the
// notifier seam and, for the backend, as the call a real dbus-daemon carries.
#include <QDBusConnection>
#include <QLabel>
#include <QProcess>

#include <string>
#include <utility>
#include <vector>

#include "dbus_desktop_notifier.h"
#include "desktop_notifier.h"
#include "window_texts.h"
#include "support/private_bus.h"
#include "support/window_fixture.h"

namespace qtx {
namespace {

class RecordingNotifier : public DesktopNotifier {
 public:
  void Notify(const std::string& summary, const std::string& body) override {
    sent.emplace_back(summary, body);
  }
  std::vector<std::pair<std::string, std::string>> sent;
};

class LinkNotificationsTest : public testing::WindowTest {
 protected:
  void StartWithNotifier(DesktopNotifier* notifier) {
    Platform platform = sim.Seams();
    platform.notifier = notifier;
    form = std::make_unique<testing::TestableForm>(platform);
    form->Form_Load();
  }
  // Ticks until ms of virtual time passed (a read waits for the device's next report).
  void RunFor(int64_t ms) {
    const int64_t end = sim.clock.NowMs() + ms;
    while (sim.clock.NowMs() < end) Tick(10);
  }
  QString StatusText() const { return form->Status->text(); }
  // The window on QTX8A10473, its signal and antenna good for longer than the hold (the
  // receiver's search for a fix at power-up is over).
  sim::SimDevice& StartGood(DesktopNotifier* notifier) {
    sim::SimDevice& device = AddDevice(family::kProductId7308, u"QTX8A10473");
    StartWithNotifier(notifier);
    device.SetStatusOverride(kStatusSignalOkBit | kStatusAntennaOkBit);
    RunFor(5'000);
    return device;
  }
};

TEST_F(LinkNotificationsTest, ALossShowsHowLongItLastedAndIsToldWhenItStartsAndEnds) {
  RecordingNotifier notifier;
  sim::SimDevice& device = StartGood(&notifier);
  ASSERT_EQ(StatusText(), QString::fromUtf8(texts::kStatusSignalOk));

  device.SetStatusOverride(kStatusAntennaOkBit);
  RunFor(2'000);
  EXPECT_EQ(StatusText(), QString::fromUtf8(texts::kStatusNoSignal)) << "not yet counted";
  EXPECT_TRUE(notifier.sent.empty());
  RunFor(73'500);
  EXPECT_EQ(StatusText(), QString::fromUtf8(texts::kStatusNoSignal) + QStringLiteral(" for 1:15"));
  ASSERT_EQ(notifier.sent.size(), 1u);
  EXPECT_EQ(notifier.sent[0].first, "QTX8A10473: GPS signal lost");

  device.SetStatusOverride(kStatusSignalOkBit | kStatusAntennaOkBit);
  RunFor(5'000);
  EXPECT_EQ(StatusText(), QString::fromUtf8(texts::kStatusSignalOk));
  ASSERT_EQ(notifier.sent.size(), 2u);
  EXPECT_EQ(notifier.sent[1].first, "QTX8A10473: GPS signal back");
  EXPECT_EQ(notifier.sent[1].second, "Lasted for 1:15.");
}

TEST_F(LinkNotificationsTest, AnAntennaShortAndItsEndAreToldAndFlapsAreNot) {
  RecordingNotifier notifier;
  sim::SimDevice& device = StartGood(&notifier);
  for (int flap = 0; flap < 5; ++flap) {  // a loose connector: signal gone for 0.5 s at a time
    device.SetStatusOverride(kStatusAntennaOkBit);
    RunFor(500);
    device.SetStatusOverride(kStatusSignalOkBit | kStatusAntennaOkBit);
    RunFor(5'000);
  }
  EXPECT_TRUE(notifier.sent.empty());
  device.SetStatusOverride(kStatusSignalOkBit);
  RunFor(10'000);
  EXPECT_EQ(StatusText(), QString::fromUtf8(texts::kStatusAntennaShorted));
  device.SetStatusOverride(kStatusSignalOkBit | kStatusAntennaOkBit);
  RunFor(5'000);
  ASSERT_EQ(notifier.sent.size(), 2u);
  EXPECT_EQ(notifier.sent[0].first, "QTX8A10473: GPS antenna shorted");
  EXPECT_EQ(notifier.sent[1].first, "QTX8A10473: GPS antenna restored");
}

TEST_F(LinkNotificationsTest, WithoutANotifierTheStatusStillCounts) {
  sim::SimDevice& device = StartGood(nullptr);
  device.SetStatusOverride(kStatusAntennaOkBit);
  RunFor(10'000);
  EXPECT_TRUE(StatusText().startsWith(QString::fromUtf8(texts::kStatusNoSignal) + " for 0:"))
      << StatusText().toStdString();
}

TEST(DbusDesktopNotifier, SendsTheNotifyCallOnTheBusWithTheBodyEscaped) {
  testing::PrivateBus bus;
  ASSERT_TRUE(bus.Start()) << bus.Error().toStdString();
  QProcess monitor;
  monitor.start(QStringLiteral("dbus-monitor"),
                {QStringLiteral("--address"), bus.Address(),
                 QStringLiteral("interface='org.freedesktop.Notifications'")});
  ASSERT_TRUE(monitor.waitForStarted(5000)) << "dbus-monitor from Debian's dbus package";
  // The monitor sees only what is sent after it has become one, which it does not announce:
  // the call goes again until the monitor shows it (at most 5 s).
  QDBusConnection connection = QDBusConnection::connectToBus(bus.Address(), QStringLiteral("notify-test"));
  ASSERT_TRUE(connection.isConnected());
  DbusDesktopNotifier notifier(connection);
  QByteArray seen;
  for (int i = 0; i < 50 && !seen.contains("serial &lt;b&gt;x&lt;/b&gt; &amp; more"); ++i) {
    notifier.Notify("QTX8A10473: GPS signal lost", "serial <b>x</b> & more");
    monitor.waitForReadyRead(100);
    seen += monitor.readAllStandardOutput();
  }
  // The monitor may print the call in pieces: the rest of it, up to the timeout, follows.
  for (int i = 0; i < 50 && !seen.contains("int32 -1"); ++i) {
    monitor.waitForReadyRead(100);
    seen += monitor.readAllStandardOutput();
  }
  monitor.kill();
  monitor.waitForFinished(2000);
  QDBusConnection::disconnectFromBus(QStringLiteral("notify-test"));
  EXPECT_TRUE(seen.contains("member=Notify")) << seen.toStdString();
  EXPECT_TRUE(seen.contains("string \"QTX8A10473: GPS signal lost\"")) << seen.toStdString();
  EXPECT_TRUE(seen.contains("string \"serial &lt;b&gt;x&lt;/b&gt; &amp; more\"")) << seen.toStdString();
  EXPECT_TRUE(seen.contains("int32 -1")) << seen.toStdString();
}

}  // namespace
}  // namespace qtx
