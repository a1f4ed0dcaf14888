// The frequency boxes, from typed text to the command reports: Set (or Enter) checks the text
// under the user's locale, colours the box and sends its FrequencyPair in the commands of
// config/feature_report.h through SendFeatureReport. Between two Sets, typed text the device never
// got goes back to the device's value on Escape, or 3 s after the focus left the box without a
// Set; a refused value says why in the tooltip and the accessible description until the text
// changes.
#include <QColor>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QTimer>
#include <optional>
#include <vector>

#include "frmMain.h"
#include "config/feature_report.h"
#include "config/frequency_pair.h"

namespace qtx {

namespace {

constexpr int kEnterKey = 13;
constexpr int kRevertAfterLeavingMs = 3000;

}  // namespace

void frmMain::SetOutputFrequency(QLineEdit* box, bool out1) {
  // An exact value just outside the range whose double rounds into it has no pair either, so it
  // is refused rather than wrapped.
  const std::optional<FrequencyPair> pair = FrequencyPairFromText(box->text(), QLocale());
  // White for an accepted value, red for a rejected one, until the next Set of this box or an
  // edit of its text; a refusal says why.
  SetBackColor(box, pair ? QColor(255, 255, 255) : QColor(255, 0, 0));
  ShowFrequencyRefusal(box, pair ? QString() : FrequencyRefusalText(box->text(), QLocale()));

  if (pair && state.CommandGuard()) {
    const uint16_t length = state.Capabilities.FeatureReportLength;
    const std::vector<Report> reports = out1 ? Out1FrequencyReports(length, *pair, IsSingleOutputModel())
                                             : Out2FrequencyReports(length, *pair);
    for (const Report& report : reports) SendFeatureReport(report);
    box->setModified(false);  // what was typed is sent: the box is no longer being edited
    EditOf(box).deviceText = box->text();
    // The single-output model took the OUT1 value for OUT2 as well: the OUT2 box shows it as
    // a load would.
    if (out1 && IsSingleOutputModel()) {
      Out2Freq->setText(PairToText(*pair, QLocale()));
      EditOf(Out2Freq).deviceText = Out2Freq->text();
    }
  }

  if (box->isEnabled()) box->setFocus();
}

void frmMain::FindFreq_Click() { SetOutputFrequency(Out1Freq, true); }

void frmMain::FindFreq2_Click() { SetOutputFrequency(Out2Freq, false); }

void frmMain::Out1Freq_KeyPress(int KeyAscii) {
  // Any other key is left to the text box untouched.
  if (KeyAscii != kEnterKey) return;
  FindFreq_Click();
  if (Out1Freq->isEnabled()) Out1Freq->setFocus();
}

void frmMain::Out2Freq_KeyPress(int KeyAscii) {
  // Enter sets OUT2 as Enter in the OUT1 box sets OUT1.
  if (KeyAscii != kEnterKey) return;
  FindFreq2_Click();
  if (Out2Freq->isEnabled()) Out2Freq->setFocus();
}

// ----- Between two Sets -----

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
