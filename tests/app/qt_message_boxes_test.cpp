// The real message boxes: the factory-reset question defaults to Cancel and Escape cancels;
// the address box lets the user select the address.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include <QPlainTextEdit>

#include "address_dialog.h"
#include "qt_message_boxes.h"

namespace qtx {
namespace {

// Runs act on the modal box once it is up.
void WhenBoxShows(std::function<void(QMessageBox&)> act) {
  // The call under test blocks until its box closes, so this has to be queued before it. The zero
  // timer then fires once the box handles events. The lambda keeps its own copy of act, because
  // this function has returned by then.
  QTimer::singleShot(0, [act] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // A failed assertion leaves just this lambda, so act does not run on a null box.
    ASSERT_NE(box, nullptr);
    act(*box);
  });
}

TEST(QtMessageBoxes, QuestionAnswersCancelToEscapeAndToEnter) {
  struct Case {
    const char* name;
    Qt::Key key;
  };
  // Escape cancels by itself, while Enter presses the default button and so depends on Cancel
  // being that default.
  for (const Case c : {Case{"Escape", Qt::Key_Escape}, Case{"EnterOnTheDefault", Qt::Key_Return}}) {
    SCOPED_TRACE(c.name);
    QtMessageBoxes boxes;
    QString defaultText;
    WhenBoxShows([&](QMessageBox& box) {
      // Read before the key press, which ends the box.
      defaultText = box.defaultButton() != nullptr ? box.defaultButton()->text() : QString();
      QTest::keyClick(&box, c.key);
    });
    EXPECT_FALSE(boxes.Confirm(nullptr, "Factory reset", "Reset?", "Reset"));
    // The button text may carry a mnemonic marker, so "&Cancel" is compared as "Cancel".
    EXPECT_EQ(defaultText.remove(QLatin1Char('&')), QStringLiteral("Cancel"));
  }
}

TEST(QtMessageBoxes, ANoticeOfAFailureCarriesTheWarningIconAndDoesNotWait) {
  QWidget parent;
  QtMessageBoxes().ShowNotice(&parent, "History of QTX00001", "Recording stopped: No space left");
  // ShowNotice has already returned here, so the box is looked up as a child of the window it was
  // given.
  const auto boxes = parent.findChildren<QMessageBox*>();
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0]->icon(), QMessageBox::Warning);
  EXPECT_FALSE(boxes[0]->isModal());
  EXPECT_EQ(boxes[0]->text(), QStringLiteral("Recording stopped: No space left"));
  boxes[0]->close();
}

TEST(QtMessageBoxes, QuestionAnswersYesOnlyToItsAcceptButton) {
  QtMessageBoxes boxes;
  WhenBoxShows([](QMessageBox& box) {
    for (QAbstractButton* button : box.buttons()) {
      if (button->text() == QStringLiteral("Reset")) button->click();
    }
  });
  EXPECT_TRUE(boxes.Confirm(nullptr, "Factory reset", "Reset?", "Reset"));
}

TEST(QtMessageBoxes, AddressBoxShowsTheReasonAndTheAddressAsSelectableText) {
  QtMessageBoxes boxes;
  QString shown;
  QString reason;
  Qt::TextInteractionFlags flags;
  bool copyOffered = false;
  // WhenBoxShows hands out a QMessageBox, so this test queues its own action for an AddressDialog.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<AddressDialog*>(QApplication::activeModalWidget());
    if (box == nullptr) {
      ADD_FAILURE() << "no address box";
      // Closing whatever modal widget is up lets ShowAddress return, so the test fails instead of
      // hanging.
      if (QApplication::activeModalWidget() != nullptr) QApplication::activeModalWidget()->close();
      return;
    }
    shown = box->AddressField()->toPlainText();
    flags = box->AddressField()->textInteractionFlags();
    for (const QLabel* label : box->findChildren<QLabel*>()) {
      // Labels without text are skipped, and the last one with text is kept.
      if (!label->text().isEmpty()) reason = label->text();
    }
    copyOffered = box->CopyButton() != nullptr && box->CopyButton()->isVisible();
    // Everything is copied out before this, since accepting ends the dialog and lets ShowAddress
    // return.
    box->accept();
  });
  boxes.ShowAddress(nullptr, "No browser", "No web browser could be started.",
                    "https://www.qtx-clocks.example/a?b=1");
  EXPECT_EQ(shown, QStringLiteral("https://www.qtx-clocks.example/a?b=1"));
  EXPECT_EQ(reason, QStringLiteral("No web browser could be started."));
  EXPECT_TRUE(flags.testFlag(Qt::TextSelectableByMouse));
  EXPECT_TRUE(copyOffered);
}

}  // namespace
}  // namespace qtx
