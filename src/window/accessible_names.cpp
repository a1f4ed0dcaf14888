// What each control is for, in words for a screen reader: an accessible name that tells the
// controls with equal captions apart, a description of what it does, and the role of the labels
// and the picture that act as buttons. The visible captions stay as designed.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "accessible_roles.h"
#include "frmMain.h"
#include "satellite_chart_view.h"

namespace qtx {

void frmMain::DescribeControlsForAssistiveTechnology() {
  struct Description {
    QWidget* widget;
    const char* name;
    const char* description;
  };
  const Description descriptions[] = {
      {SerNo, "Serial number", "The attached device the window shows; pick another to show it"},
      {UTC, "UTC time", "Press to set your computer clock from GPS at every fix; press again to stop"},
      {GPSposition, "GPS position", "Press to open the position on a map in your web browser"},
      {Image1, "Maker's web site", "Press to open the maker's web site in your web browser"},
      {Status, "Receiver status", "Antenna and GPS signal state"},
      {Out1Freq, "OUT1 frequency",
       "OUT1 frequency in hertz; Enter or Set OUT1 sends it, Escape goes back to the device's value"},
      {FindFreq, "Set OUT1", "Send the OUT1 frequency typed beside it"},
      {Out2Freq, "OUT2 frequency",
       "OUT2 frequency in hertz; Enter or Set OUT2 sends it, Escape goes back to the device's value"},
      {FindFreq2, "Set OUT2", "Send the OUT2 frequency typed beside it"},
      {PPS, "1PPS", "OUT1 gives one pulse per second aligned to UTC instead of a frequency"},
      {NMEA, "NMEA", "OUT1 carries NMEA data instead of a frequency"},
      {Out1power, "OUT1 low power", "Reduce OUT1 power to +1 dBm"},
      {Out2power, "OUT2 low power", "Reduce OUT2 power to +1 dBm"},
      {OUT1EN, "Outputs enabled", "Switch both RF outputs on or off"},
      {FLL, "FLL", "FLL enables better ADEV but lowers absolute precision"},
      {PicSat, "Satellite signal chart",
       "Signal to noise ratio of each satellite in use, dB-Hz, with their average; press for the "
       "history"},
      {GNSS_GPS, "GPS", "Use the GPS satellite system"},
      {GNSS_SBAS, "SBAS", "Use the SBAS satellite system"},
      {GNSS_Galileo, "Galileo", "Use the Galileo satellite system"},
      {GNSS_BeiDou, "BeiDou", "Use the BeiDou satellite system; not with GLONASS beside GPS, SBAS or Galileo"},
      {GNSS_GLONASS, "GLONASS", "Use the GLONASS satellite system; not with BeiDou beside GPS, SBAS or Galileo"},
      {dynmodel, "Dynamic model", "How the receiver expects the antenna to move"},
      {Diagnostics, "Diagnostics", "Show diagnostics in your web browser and blink the device's front lights"},
      {Factory, "Factory reset", "Put every setting of the device back to its factory value; asks first"},
  };
  for (const Description& d : descriptions) {
    d.widget->setAccessibleName(QString::fromUtf8(d.name));
    d.widget->setAccessibleDescription(QString::fromUtf8(d.description));
  }
  SetAccessibleRole(UTC, QAccessible::Button, true);
  SetAccessibleRole(GPSposition, QAccessible::Link, true);
  SetAccessibleRole(Image1, QAccessible::Link, true);
  SetAccessibleRole(PicSat, QAccessible::Chart, true);
  // A list is named by the value it shows; its caption labels it (a relation screen readers read).
  Label3->setBuddy(SerNo);
  dynmodel_label->setBuddy(dynmodel);
  // The value labels are named by the caption beside them.
  for (auto [caption, value] : {std::pair{Label5, lblProduct}, std::pair{Label4, lblManuf},
                                std::pair{Label3, lblSerialNumber}, std::pair{Label2, lblVersion}}) {
    value->setAccessibleName(caption->text());
  }
}

}  // namespace qtx
