// The address box shows the whole address, however long, and copies it.
#include "address_dialog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace qtx {
namespace {

TEST(AddressDialog, ShowsALongAddressWholeAndCopiesIt) {
  QString address = QStringLiteral("https://www.qtx-clocks.example/diagnostics/7306/diag.php?");
  for (int i = 0; address.size() < 600; ++i) address += QStringLiteral("k%1=v%2%26&").arg(i).arg(i);
  AddressDialog dialog(nullptr, QStringLiteral("No web browser"), QStringLiteral("Copy it:"),
                       address);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  QPlainTextEdit* field = dialog.AddressField();
  EXPECT_EQ(field->toPlainText(), address);
  EXPECT_TRUE(field->isReadOnly());
  // Every character in view: nothing to scroll to, sideways or down.
  EXPECT_EQ(field->horizontalScrollBar()->maximum(), 0);
  EXPECT_EQ(field->verticalScrollBar()->maximum(), 0);

  QGuiApplication::clipboard()->clear();
  QTest::mouseClick(dialog.CopyButton(), Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), address);
  EXPECT_EQ(dialog.CopyButton()->text(), QStringLiteral("Copy"));
}

}  // namespace
}  // namespace qtx
