// The empty window explains itself in the device caption row: searching, or a device of the
// family that is there but cannot be opened, and the device's own texts once one opens.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTimer>
#include <cerrno>
#include <cstring>

#include "no_device_text.h"
#include "support/window_fixture.h"

namespace qtx::testing {
namespace {

// A family device is one whose vendor and product IDs both match, so 0x1208 with 0x7308 is passed
// over like the keyboard. The first match in the list decides the text even when a later one also
// failed. EACCES and EPERM both lead to the udev hint, while another errno is put into words by
// strerror.
TEST(NoDeviceText, NamesTheFirstFamilyDeviceThatCouldNotBeOpened) {
  struct Case {
    const char* name;
    std::vector<OpenFailure> failures;
    QString text;
  };
  // Fails with the same EACCES as the family devices, so only its IDs can keep it out of the text.
  const OpenFailure keyboard{"/dev/hidraw0", 0x046D, 0xC31C, EACCES};
  const Case cases[] = {
      {"NothingFailed", {}, QStringLiteral("No QTX-7306/08/10 device found")},
      {"OnlyAForeignDevice", {keyboard}, QStringLiteral("No QTX-7306/08/10 device found")},
      {"NoPermission",
       {keyboard, {"/dev/hidraw3", 0x1209, 0x7308, EACCES}},
       QStringLiteral("QTX-7308 found, but this user may not open /dev/hidraw3: install the udev "
                      "rule (see README)")},
      {"NotPermitted",
       {{"/dev/hidraw5", 0x1209, 0x7310, EPERM}},
       QStringLiteral("QTX-7310 found, but this user may not open /dev/hidraw5: install the udev "
                      "rule (see README)")},
      {"OtherKernelError",
       {{"/dev/hidraw2", 0x1209, 0x7306, EBUSY}, {"/dev/hidraw3", 0x1209, 0x7308, EACCES}},
       QStringLiteral("QTX-7306 found, but /dev/hidraw2 cannot be opened: ") +
           QString::fromLocal8Bit(std::strerror(EBUSY))},
      {"AnotherVendorsProductId",
       {{"/dev/hidraw1", 0x1208, 0x7308, EACCES}},
       QStringLiteral("No QTX-7306/08/10 device found")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NoDeviceText(c.failures), c.text);
  }
}

class NoDeviceCaption : public WindowTest {};

TEST_F(NoDeviceCaption, WithoutADeviceTheRowSaysItIsSearching) {
  StartWindow();
  EXPECT_EQ(form->lblProduct->text(), QStringLiteral(" No QTX-7306/08/10 device found"));
  EXPECT_TRUE(form->lblProduct->isEnabled());
  // A further search that finds nothing must leave the text as it was.
  Tick(100);
  EXPECT_EQ(form->lblProduct->text(), QStringLiteral(" No QTX-7306/08/10 device found"));
}

TEST_F(NoDeviceCaption, DeviceThatRefusesToOpenIsNamedWithinOneSearchTick) {
  StartWindow();
  sim.bus.AddForeignDevice(0x046D, 0xC31C, u"KB1");
  // Added after the window has started, so it is the search on the next tick that has to come
  // across it.
  sim::SimDevice& device = AddDevice();
  device.Faults().openFails = true;  // permission denied, as without the udev rule
  Tick(100);
  EXPECT_EQ(form->lblProduct->text(),
            QStringLiteral(" QTX-7308 found, but this user may not open %1: install the udev "
                           "rule (see README)")
                .arg(QString::fromStdString(sim.bus.PathOf(device))));
  // The message is longer than a product name, so the label has to wrap. Without wrapping, the
  // height check below would say nothing about the width.
  EXPECT_TRUE(form->lblProduct->wordWrap());
  // The whole text fits in the space it is given.
  EXPECT_LE(form->lblProduct->heightForWidth(form->lblProduct->width()),
            form->lblProduct->height());
  EXPECT_EQ(State().DeviceOpen, kClear);

  // openFails stays set and only the errno changes, so the next search has to rewrite a failure
  // text that is already showing.
  device.Faults().openError = EBUSY;
  Tick(100);
  EXPECT_TRUE(form->lblProduct->text().endsWith(QString::fromLocal8Bit(std::strerror(EBUSY))))
      << form->lblProduct->text().toStdString();
}

TEST_F(NoDeviceCaption, DevicesOwnTextsReplaceItOnceOneOpens) {
  sim::SimDevice& device = AddDevice();
  device.Faults().openFails = true;
  StartWindow();
  // Taken while the failure text is showing, so the checks below prove that the label does not
  // move when the product text replaces it. Only x and y are compared; the zero size is unused.
  const QRect designed(form->lblProduct->x(), form->lblProduct->y(), 0, 0);
  EXPECT_TRUE(form->lblProduct->text().contains(QStringLiteral("may not open")));

  device.Faults().openFails = false;  // the rule is installed and the device plugged in again
  Tick(100);
  ASSERT_EQ(State().DeviceOpen, kSet);
  EXPECT_EQ(form->lblProduct->text(), QStringLiteral(" QTX-7308 GPSDO"));
  EXPECT_FALSE(form->lblProduct->wordWrap());
  EXPECT_EQ(form->lblProduct->x(), designed.x());
  EXPECT_EQ(form->lblProduct->y(), designed.y());
  // The width is held in twips and rounded to whole pixels: at 15 twips per pixel, 3645 becomes
  // 243.
  EXPECT_EQ(form->lblProduct->width(), static_cast<int>(std::lround(3645 / form->TwipsPerPixel())));

  sim.bus.Unplug(device);
  // Losing and searching take separate ticks: this one notices that the device is gone, the next
  // one searches and writes the caption.
  Tick(10);
  Tick(100);
  EXPECT_EQ(form->lblProduct->text(), QStringLiteral(" No QTX-7306/08/10 device found"));
}

TEST_F(NoDeviceCaption, WithADeviceAtStartUpTheRowShowsItsProduct) {
  AddDevice();
  StartWindow();
  EXPECT_EQ(form->lblProduct->text(), QStringLiteral(" QTX-7308 GPSDO"));
  EXPECT_FALSE(form->lblProduct->wordWrap());
}

}  // namespace
}  // namespace qtx::testing
