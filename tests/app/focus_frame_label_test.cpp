// The focusable label paints its plain text exactly as a label that takes focus paints it, in
// every state the window puts it in, however often its text changes.
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QRect>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

#include "focus_frame_label.h"

namespace qtx::testing {
namespace {

struct Look {
  const char* name;
  QString text;
  bool wordWrap = false;
  bool boxed = false;
  bool enabled = true;
  bool opaque = false;
  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
};

// Puts label in the look the window gives its time and position labels.
void Dress(QLabel& label, const Look& look) {
  label.setTextFormat(Qt::PlainText);
  label.setAlignment(look.alignment);
  label.setWordWrap(look.wordWrap);
  label.setGeometry(121, 120, 229, 18);
  if (look.boxed) {
    label.setFrameStyle(QFrame::Box | QFrame::Plain);
    label.setLineWidth(1);
  }
  if (look.opaque) {
    QPalette colours = label.palette();
    colours.setColor(QPalette::Window, QColor(255, 128, 128));
    colours.setColor(QPalette::WindowText, QColor(0, 0, 0));
    label.setPalette(colours);
    label.setAutoFillBackground(true);
  }
  label.setEnabled(look.enabled);
  label.setText(look.text);
}

QImage Picture(QWidget& widget) {
  return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The first pixel where two pictures of the same size differ, for the message.
QString FirstDifference(const QImage& a, const QImage& b) {
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (a.pixel(x, y) != b.pixel(x, y)) return QStringLiteral("%1,%2").arg(x).arg(y);
    }
  }
  return QString();
}

TEST(FocusFrameLabel, PaintsItsTextAsAFocusableLabelDoes) {
  const Look looks[] = {
      {"Time", QStringLiteral(" 2024.03.07 09:05:02")},
      {"TimeBoxedWhileTheClockIsAsked", QStringLiteral(" 2024.03.07 09:05:02"), false, true},
      {"Unknown", QStringLiteral(" Unknown")},
      {"Position", QStringLiteral(" 51.477816, -0.001467, 46"), true},
      {"PositionWrappingOntoASecondLine",
       QStringLiteral(" -33.856800, 151.209300, 58 and a good many more words"), true},
      {"PositionComma", QStringLiteral(" 51,477816, -0,001467, 46"), true},
      {"Empty", QString()},
      {"Disabled", QStringLiteral(" 2024.03.07 09:05:02"), false, false, false},
      {"OpaqueWithItsOwnColours", QStringLiteral(" No GPS signal"), false, false, true, true},
      {"CentredBoxed", QStringLiteral("centred"), true, true, true, false,
       Qt::AlignHCenter | Qt::AlignVCenter},
      {"BottomRight", QStringLiteral("right"), false, false, true, false,
       Qt::AlignRight | Qt::AlignBottom},
      {"RightToLeftTextBoxed", QString::fromUtf8("\u05E9\u05DC\u05D5\u05DD 12"), false, true},
  };
  for (const Look& look : looks) {
    SCOPED_TRACE(look.name);
    QWidget window;
    window.resize(400, 200);
    // A plain label that takes focus lays its text out through a text document.
    auto* reference = new QLabel(&window);
    reference->setFocusPolicy(Qt::TabFocus);
    auto* label = new FocusFrameLabel(&window);
    // One text before the last, so the kept document is laid out again.
    label->setText(QStringLiteral("an earlier, longer caption than any of the looks"));
    (void)Picture(*label);
    Dress(*reference, look);
    Dress(*label, look);
    const QImage expected = Picture(*reference);
    const QImage painted = Picture(*label);
    ASSERT_EQ(painted.size(), expected.size());
    EXPECT_TRUE(painted == expected)
        << "first difference at " << FirstDifference(painted, expected).toStdString();
  }
}

TEST(FocusFrameLabel, KeepsPaintingAsAFocusableLabelWhileItsTextChanges) {
  QWidget window;
  window.resize(400, 200);
  auto* reference = new QLabel(&window);
  reference->setFocusPolicy(Qt::TabFocus);
  auto* label = new FocusFrameLabel(&window);
  const Look position{"Position", QString(), true};
  Dress(*reference, position);
  Dress(*label, position);
  // Epochs of a moving receiver, a caption that wraps onto a second line and back, and an empty
  // one, as after the device is lost.
  const QString captions[] = {
      QStringLiteral(" 51.477816, -0.001467, 46"),
      QStringLiteral(" 51.477819, -0.001462, 47"),
      QStringLiteral(" -33.856800, 151.209300, 58 and a good many more words"),
      QStringLiteral(" 51.477822, -0.001457, 1047"),
      QString(),
      QStringLiteral(" 51.477825, -0.001452, 48"),
  };
  for (const QString& caption : captions) {
    SCOPED_TRACE(caption.toStdString());
    reference->setText(caption);
    label->setText(caption);
    const QImage expected = Picture(*reference);
    const QImage painted = Picture(*label);
    ASSERT_EQ(painted.size(), expected.size());
    EXPECT_TRUE(painted == expected)
        << "first difference at " << FirstDifference(painted, expected).toStdString();
  }
}

TEST(FocusFrameLabel, UnderAStyleSheetPaintsAsAFocusableLabelDoes) {
  QWidget window;
  window.resize(400, 200);
  // Colours for a state as well, which only the style sheet's painting knows.
  window.setStyleSheet(QStringLiteral(
      "QLabel { color: #1060c0; background: #f0e0a0; } QLabel:disabled { color: #20a040; }"));
  auto* reference = new QLabel(&window);
  reference->setFocusPolicy(Qt::TabFocus);
  auto* label = new FocusFrameLabel(&window);
  const Look time{"Time", QStringLiteral(" 2024.03.07 09:05:02")};
  Dress(*reference, time);
  Dress(*label, time);
  EXPECT_TRUE(Picture(*label) == Picture(*reference));
  reference->setEnabled(false);
  label->setEnabled(false);
  EXPECT_TRUE(Picture(*label) == Picture(*reference));
}

}  // namespace
}  // namespace qtx::testing
