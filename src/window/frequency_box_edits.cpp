// The frequency boxes between two Sets: typed text the device never got goes back to the
// device's value on Escape, or 3 s after the focus left the box without a Set; a refused value
// says why in the tooltip and the accessible description until the text changes.
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include "frmMain.h"

namespace qtx {

namespace {
constexpr int kRevertAfterLeavingMs = 3000;
}  // namespace

frmMain::FrequencyBoxEdit& frmMain::EditOf(const QLineEdit* box) {
  return frequencyEdits[box == Out1Freq ? 0 : 1];
}

void frmMain::WatchFrequencyBoxes() {
  for (QLineEdit* box : {Out1Freq, Out2Freq}) {
    FrequencyBoxEdit& edit = EditOf(box);
    edit.revert = new QTimer(box);
    edit.revert->setSingleShot(true);
    edit.revert->setInterval(kRevertAfterLeavingMs);
    connect(edit.revert, &QTimer::timeout, this, [this, box] {
      if (!box->hasFocus()) RevertFrequencyBox(box);
    });
    // The user's own change of the text: the refusal was about the text before it.
    connect(box, &QLineEdit::textEdited, this, [this, box] {
      if (!EditOf(box).refusal.isEmpty()) {
        SetBackColor(box, QColor(255, 255, 255));
        ShowFrequencyRefusal(box, QString());
      }
    });
  }
}

void frmMain::NoteDeviceFrequencies() {
  for (QLineEdit* box : {Out1Freq, Out2Freq}) {
    EditOf(box).deviceText = box->text();
    EditOf(box).revert->stop();
  }
}

void frmMain::RevertFrequencyBox(QLineEdit* box) {
  FrequencyBoxEdit& edit = EditOf(box);
  edit.revert->stop();
  // Before any load there is no device value to go back to.
  if (state.SettingsLoaded != kSet) return;
  if (box->text() != edit.deviceText) box->setText(edit.deviceText);
  if (!edit.refusal.isEmpty()) {
    SetBackColor(box, QColor(255, 255, 255));
    ShowFrequencyRefusal(box, QString());
  }
}

void frmMain::ShowFrequencyRefusal(QLineEdit* box, const QString& reason) {
  FrequencyBoxEdit& edit = EditOf(box);
  if (edit.refusal.isEmpty()) {
    edit.toolTip = box->toolTip();
    edit.description = box->accessibleDescription();
  }
  edit.refusal = reason;
  box->setToolTip(reason.isEmpty() ? edit.toolTip : reason);
  box->setAccessibleDescription(reason.isEmpty() ? edit.description
                                                 : edit.description + QStringLiteral(". ") + reason);
}

bool frmMain::FilterFrequencyBoxEvent(QObject* watched, QEvent* event) {
  if (watched != Out1Freq && watched != Out2Freq) return false;
  auto* box = static_cast<QLineEdit*>(watched);
  switch (event->type()) {
    case QEvent::FocusOut: {
      // Another window taking the focus (to copy a value from it, say) is no leaving of the box.
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
      if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return false;
      if (box->text() != EditOf(box).deviceText || !EditOf(box).refusal.isEmpty()) {
        EditOf(box).revert->start();
      }
      return false;
    }
    case QEvent::FocusIn:
      EditOf(box).revert->stop();
      return false;
    case QEvent::KeyPress:
      if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape) return false;
      RevertFrequencyBox(box);
      return true;
    default:
      return false;
  }
}

}  // namespace qtx
