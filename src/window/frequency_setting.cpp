// Setting the output frequencies from the typed text: check, colour, send, refocus.
#include <QColor>
#include <QLineEdit>
#include <QLocale>
#include <optional>
#include <vector>

#include "frmMain.h"
#include "config/feature_report.h"
#include "config/frequency_pair.h"
#include "config/frequency_text.h"
#include "config/setting_commands.h"

namespace qtx {

namespace {

constexpr int kEnterKey = 13;

// The pair of an accepted text; nullopt turns the box red. An exact value just outside the
// range whose double rounds into it has no pair either, so it is refused rather than wrapped.
std::optional<FrequencyPair> AcceptedPair(const QString& text) {
  const std::optional<ParsedFrequency> parsed = ParseFrequencyText(text, QLocale());
  if (!parsed || !InFrequencyRange(parsed->value)) return std::nullopt;
  return PairFromDecimal(parsed->exact);
}

}  // namespace

void frmMain::SetOutputFrequency(QLineEdit* box, bool out1) {
  const std::optional<FrequencyPair> pair = AcceptedPair(box->text());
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

}  // namespace qtx
