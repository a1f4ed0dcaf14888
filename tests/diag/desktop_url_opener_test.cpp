// The desktop opener hands the address over exactly as encoded, without re-encoding it.
#include "diag/desktop_url_opener.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QLoggingCategory>
#include <QObject>
#include <QUrl>
#include <vector>

#include "support/log_capture.h"

namespace qtx {
namespace {

// Qt calls a URL handler by slot name through the meta-object, so this has to be a QObject with
// Q_OBJECT. As the class lives in a .cpp file, the .moc include at the end is needed too.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  std::vector<QUrl> urls;
 public slots:
  void Catch(const QUrl& url) { urls.push_back(url); }
};

// Catches https addresses in the process instead of starting a browser.
class DesktopUrlOpenerTest : public ::testing::Test {
 protected:
  // The string has to match the slot's name exactly, since it is looked up at run time.
  void SetUp() override { QDesktopServices::setUrlHandler("https", &catcher_, "Catch"); }
  // The registration is process-wide and points at catcher_, so it is removed before that member
  // is destroyed.
  void TearDown() override { QDesktopServices::unsetUrlHandler("https"); }

  UrlCatcher catcher_;
};

TEST_F(DesktopUrlOpenerTest, KeepsPercentEscapes) {
  const std::string address =
      "https://www.qtx-clocks.example/diagnostics/7306/diag.php?v=1.10&sn=A%20B%26C%3DD%25E"
      "&lat=51%2C48&os=Windows%2011%20%28v10.0.22000%29";
  DesktopUrlOpener().Open(address);
  ASSERT_EQ(catcher_.urls.size(), 1u);
  // Encoding again would turn %20 into %2520, and decoding would turn %26 into a bare & that
  // splits the serial into two keys.
  EXPECT_EQ(catcher_.urls[0].toEncoded().toStdString(), address);
  EXPECT_EQ(catcher_.urls[0].host().toStdString(), "www.qtx-clocks.example");
}

// The comma between the coordinates is legal in a query and must stay as it is, not become %2C.
TEST_F(DesktopUrlOpenerTest, MapAddressArrivesUnchanged) {
  const std::string address =
      "https://www.google.com/maps/search/?api=1&query=51.4778161,-0.001467";
  DesktopUrlOpener().Open(address);
  ASSERT_EQ(catcher_.urls.size(), 1u);
  EXPECT_EQ(catcher_.urls[0].toEncoded().toStdString(), address);
}

TEST_F(DesktopUrlOpenerTest, EachAddressIsLoggedUnderQtxLinksWhenSwitchedOn) {
  const testing::LogCapture capture;
  DesktopUrlOpener().Open("https://www.qtx-clocks.example/a");
  // Link logging is off until a filter rule enables it, so the first address leaves no message.
  EXPECT_TRUE(testing::LogCapture::messages().empty());
  QLoggingCategory::setFilterRules(QStringLiteral("qtx.links.debug=true"));
  DesktopUrlOpener().Open("https://www.qtx-clocks.example/b");
  ASSERT_EQ(testing::LogCapture::messages().size(), 1u);
  EXPECT_EQ(testing::LogCapture::messages()[0].first, "qtx.links");
  EXPECT_EQ(testing::LogCapture::messages()[0].second, "opening https://www.qtx-clocks.example/b");
  // Both addresses were opened, so logging has no influence on the opening itself.
  EXPECT_EQ(catcher_.urls.size(), 2u);
}

}  // namespace
}  // namespace qtx

#include "desktop_url_opener_test.moc"
