// The tool's one window: every control, the application state and the procedures that act on
// them. The procedures are grouped under the file of src/window that defines them.
#pragma once

#include <QElapsedTimer>
#include <QMargins>
#include <QRect>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app_state.h"
#include "deferred_repaints.h"
#include "platform.h"
#include "config/config_report.h"
#include "config/feature_report.h"
#include "config/gnss_systems.h"
#include "events/debounced_condition.h"
#include "gnss/chart_shapes.h"
#include "gnss/nav_messages.h"
#include "gnss/satellite_bar_tip.h"
#include "gnss/system_clock.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace qtx {

class AttachedReaders;
class HistoryDesk;
class SatelliteChartView;

// How often the window asks the device whether another program changed its settings.
inline constexpr int kSettingsWatchIntervalMs = 3000;

class frmMain : public QWidget {
  Q_OBJECT

 public:
  // frmMain.cpp
  explicit frmMain(const Platform& platform, QWidget* parent = nullptr);
  ~frmMain() override;

  // lifecycle.cpp
  // The start-up sequence: runs once after construction and shows the window.
  void Form_Load();
  // The shut-down sequence; Cancel is left untouched, so closing always proceeds.
  void Form_Unload(int& Cancel);

  // discovery.cpp
  int16_t FindTheHid();
  int16_t Scan_USB_devices();
  // The same over interfaces the caller took, so a search tick walks the bus once for both.
  int16_t FindTheHid(const std::vector<std::string>& interfaces);
  int16_t Scan_USB_devices(const std::vector<std::string>& interfaces);
  void SerNo_Click();

  // diagnostics_click.cpp
  std::string GetActualWindowsVersion();
  void Diagnostics_Click();

  // frmMain.h
  const AppState& State() const { return state; }
  // The screen's twips-per-pixel factor (horizontal), fixed when the window was built.
  double TwipsPerPixel() const { return twipsPerPixel; }

  // poll_loop.cpp
  void Timer_Timer();

  // settings_watch.cpp
  // Every few seconds: reloads when another program changed the device's settings.
  void SettingsWatch_Timer();

  // output_switches.cpp
  void OUT1EN_Click();
  void FLL_Click();
  void PPS_Click();
  void NMEA_Click();
  void Out1power_Click();
  void Out2power_Click();

  // gnss_selection.cpp
  void GNSS_GPS_Click();
  void GNSS_SBAS_Click();
  void GNSS_Galileo_Click();
  void GNSS_BeiDou_Click();
  void GNSS_GLONASS_Click();
  void dynmodel_Click();

  // frequency_setting.cpp
  void FindFreq_Click();
  void FindFreq2_Click();
  void Out1Freq_KeyPress(int KeyAscii);
  void Out2Freq_KeyPress(int KeyAscii);

  // factory_reset.cpp
  void Factory_Click();

  // clock_request.cpp
  void UTC_Click();
  void Label13_Click();

  // web_links.cpp
  void GPSposition_Click();
  void Label12_Click();
  void Image1_Click();

  // history_click.cpp
  // The satellite chart: a click, Enter or Space opens the device's history window.
  void PicSat_Click();

  // Controls, in creation order (later ones lie above earlier ones).
  QCheckBox* NMEA = nullptr;              // "NMEA", check box
  QComboBox* dynmodel = nullptr;          // beside "Dynamic model", drop-down list
  QCheckBox* GNSS_GPS = nullptr;          // "GPS", check box
  QCheckBox* GNSS_SBAS = nullptr;         // "SBAS", check box
  QCheckBox* GNSS_Galileo = nullptr;      // "Galileo", check box
  QCheckBox* GNSS_BeiDou = nullptr;       // "BeiDou", check box
  QCheckBox* GNSS_GLONASS = nullptr;      // "GLONASS", check box
  QCheckBox* Out2power = nullptr;         // "Low power" (OUT2), check box
  QCheckBox* Out1power = nullptr;         // "Low power" (OUT1), check box
  QCheckBox* PPS = nullptr;               // "1PPS", check box
  QCheckBox* FLL = nullptr;               // "FLL", check box
  QLineEdit* Out2Freq = nullptr;          // OUT2 frequency in Hz, text box
  QPushButton* FindFreq2 = nullptr;       // "Set" (OUT2), push button
  QComboBox* SerNo = nullptr;             // beside "Serial number", drop-down list
  QPushButton* FindFreq = nullptr;        // "Set" (OUT1), push button
  QLineEdit* Out1Freq = nullptr;          // OUT1 frequency in Hz, text box
  QPushButton* Factory = nullptr;         // "Factory reset", push button
  QPushButton* Diagnostics = nullptr;     // "Diagnostics", push button
  QCheckBox* OUT1EN = nullptr;            // "Outputs enabled", check box
  QTimer* Timer = nullptr;                // the poll loop, timer
  QTimer* SettingsWatch = nullptr;        // the settings watch, timer
  SatelliteChartView* PicSat = nullptr;   // satellite signal chart, picture box
  QLabel* Image1 = nullptr;               // the maker's logo, image (a link)
  QLabel* dynmodel_label = nullptr;       // "Dynamic model", label
  QLabel* Label9 = nullptr;               // "OUT2", label
  QLabel* Label8 = nullptr;               // "OUT1", label
  QLabel* Label7 = nullptr;               // "Hz" (OUT2), label
  QLabel* UTC = nullptr;                  // UTC date and time, label (a button)
  QLabel* GPSposition = nullptr;          // position, label (a link)
  QLabel* Status = nullptr;               // " No GPS signal", label
  QLabel* lblManuf = nullptr;             // manufacturer, label
  QLabel* lblProduct = nullptr;           // product, label
  QLabel* lblVersion = nullptr;           // firmware version, label
  QLabel* Label1 = nullptr;               // "Hz" (OUT1), label
  QLabel* lblSerialNumber = nullptr;      // "S/N", label
  QLabel* Label6 = nullptr;               // "Status", label
  QLabel* Label3 = nullptr;               // "Serial number", label
  QLabel* Label4 = nullptr;               // "Manufacturer", label
  QLabel* Label5 = nullptr;               // "Device", label
  QLabel* Label2 = nullptr;               // "Firmware", label
  QLabel* Label13 = nullptr;              // "UTC", label (a button)
  QLabel* Label12 = nullptr;              // "GPS position", label (a link)

  // The satellite chart's elements inside PicSat; geometry in twips relative to PicSat.
  std::array<RectShape, kBarCount> Sat{};     // the satellites' bars, rectangle shapes
  std::array<QLabel*, kGridLevels> CNoLbl{};  // "10" to "50", the dB scale's labels
  std::array<LineShape, kGridLevels> CNoLine{};  // the grid, lines
  RectShape Sat_average{};                    // the average signal's bar, rectangle shape
  // The satellite each drawn bar stands for, for the bars' tooltips.
  std::array<BarSatellite, kBarCount> SatSignal{};

 protected:
  // frmMain.cpp
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void CreateControls();
  void ProcessPendingWindowEvents();
  // Between two satellite blocks: the queued events run every time, the window system's input
  // is taken at most once a millisecond (a poll for it at every block was most of a backlog read).
  void ProcessPendingWindowEventsBetweenBlocks();
  // Closes a handle field if it is open, stores the result in LastResult and marks it closed.
  void CloseHandleField(Handle& handle);
  // Sends one feature report on DeviceHandle and stores the result in LastResult.
  void SendFeatureReport(std::span<const uint8_t> report);
  bool IsSingleOutputModel() const;
  // Control-toolkit behaviour: value changes from the program run the control's handling.
  static int Value(const QCheckBox* box);
  static void SetValue(QCheckBox* box, int value);
  static void ListClear(QComboBox* list);
  static void ListAddItem(QComboBox* list, const QString& text);
  static void ListSelect(QComboBox* list, int index);
  void SetCaption(QLabel* label, const QString& caption);
  void SetBorder(QLabel* label, int borderStyle);
  void SetOpaque(QLabel* label, bool opaque);
  void SetBackColor(QLineEdit* box, QColor color);
  void FocusWithCaretAtEnd(QLineEdit* box);
  // Twips to pixels with the horizontal factor, as every conversion of the window does.
  int Px(double twips) const;
  void Place(QWidget* widget, int x, int y, int w, int h);

  // lifecycle.cpp
  void moveEvent(QMoveEvent* event) override;
  // Whether a receiver service serves the open device (its lock is held).
  bool ServedByAService() const;
  // Centres the window with the frame the window system reports, none before it has one.
  void CentreOnScreen();
  QMargins FrameMargins() const;

  // enable_controls.cpp
  void EnableDeviceControls(Flag enabled);

  // load_settings.cpp
  void LoadDeviceSettings();
  // The steps of LoadDeviceSettings, in their order.
  struct ShownReport {
    std::optional<uint8_t> gnssMask;  // the selection the device reported, before the rules
    bool out1LowPowerInMode = false;  // OUT1 low power on beside the 1PPS or NMEA mode
    int loadsBefore = 0;              // completedLoads when the report was read
  };
  void ClearDeviceSettings();
  void ReadDeviceIdentity();
  bool RefuseUnsupportedFirmware();  // true when the load stops there
  void EnableLoadedControls();
  ShownReport ShowDeviceConfig();
  void CompleteLoad(const ShownReport& shown);

  // settings_watch.cpp
  // One get-feature request for the configuration report; nullopt when it fails or the device
  // has no feature reports.
  std::optional<DeviceConfig> ReadDeviceConfig();
  // The user is in the middle of something the reload would undo: typing a frequency not yet
  // set, a list open, a mouse button held, a dialog up.
  bool SettingsBeingEdited() const;
  // Before a click turns OUT1 low power or an OUT1 mode on: whether the device already holds
  // what would clash with it (changed by another program); then the window reloads instead.
  bool Out1ClashesWithDevice(bool turningModeOn);

  // discovery.cpp
  void ReadHidCapabilities();
  // The serial row as the list stands: one entry shows its serial number in lblSerialNumber,
  // two or more show the enabled list.
  void ShowSerialRow();
  // After a load that left the device open: the row as the last rebuild showed it, with the
  // open device's entry selected; the selection runs no pick.
  void RestoreSerialRow();

  // receiver_message_rate.cpp
  void SetReceiverMessageRate(uint8_t messageClass, uint8_t messageId, uint8_t rate);
  void SetNavigationMessageRates(uint8_t rate);  // NAV-SAT, NAV-CLOCK, NAV-PVT in this order

  // gnss_selection.cpp
  void SendGnssSelection();
  // The GNSS and dynamic-model commands may go out: device ready, firmware 1.7 or later.
  bool GnssSettingsOnDevice() const;
  // The constellation rules the GNSS boxes' handling shares.
  bool PrimaryGnssInUse() const;
  // The box the user unticked stays ticked when it was the last one, and a tip says why; true
  // then, and the box's handling ends there.
  bool KeepLastGnssSystem(QCheckBox* box);
  void ApplyPrimaryGnssRules(QCheckBox* box);
  void ApplyPairedGnssRules(QCheckBox* box, QCheckBox* partner);
  // The GNSS boxes in the order of kGnssSystems, and the GPS, SBAS and Galileo ones among them.
  std::array<QCheckBox*, kGnssSystems.size()> GnssBoxes() const;
  std::vector<QCheckBox*> PrimaryGnssBoxes() const;
  // The mask of the ticked boxes; ticks each box whose bit mask has (its handling runs).
  uint8_t TickedGnssMask() const;
  void SetGnssBoxes(uint8_t mask);
  // Beside GPS, SBAS or Galileo a ticked GLONASS clears and locks BeiDou, then a ticked BeiDou
  // GLONASS; with GLONASS and BeiDou together GPS, SBAS and Galileo are cleared and locked.
  void LockPairBesidePrimary();
  void LockPrimaryBesidePair();
  // Refills the dynamic-model list with its three entries, none selected.
  void FillDynamicModelList();

  // ubx_handling.cpp
  void ParseUbxByte(uint8_t b);
  void UpdateUbxChecksum(uint8_t b);
  void HandleUbxMessage();
  void UpdateSatelliteChart();   // the NAV-SAT branch of HandleUbxMessage
  // Every NAV message goes to the open device's history; a NAV-PVT as HandleUbxMessage decoded it.
  void FeedHistory();
  void FeedHistory(const NavPvt& pvt);
  void HandOutDueHistory();      // the epoch that waited an interval for its other messages
  // SetCaption whose repaint waits for the end of a reading tick.
  void SetCaptionPaintedAtTickEnd(QLabel* label, const QString& caption);

  // clock_request.cpp
  void SetClockFromNavPvt(const NavPvt& pvt);  // the first step of handling a NAV-PVT
  void ClockAnswered(const ClockAnswer& answer);
  // A click on the time or its caption: asks while no request holds, withdraws one that does.
  void ToggleClockRequest(QLabel* clicked);
  // The time's and its caption's tooltip say what a click does now.
  void ShowClockRequestTips();
  // Withdraws the request to set the clock and tells the user why, once.
  void WithdrawClockRequest(const ClockAnswer& answer);

  // history_click.cpp
  QString OpenedSerial() const;  // the open device's serial number; empty while none is open
  // The tooltip of the bar under pos (PicSat's pixels); false away from the drawn bars.
  bool ShowSatelliteBarTip(const QPoint& pos, const QPoint& globalPos);

  // link_conditions.cpp
  // The status byte's signal and antenna, debounced: notifications when either is lost or back;
  // what follows " No GPS signal" while it lasts (" for 5:12"), else empty.
  QString TrackLinkConditions(uint8_t status);
  void EndLinkConditions();       // the device is gone: its conditions end without a notice

  // frequency_setting.cpp
  // The Set button of one frequency box: OUT1 (code 6, and 10 on the single-output model)
  // when out1, otherwise OUT2 (code 10).
  void SetOutputFrequency(QLineEdit* box, bool out1);
  // The frequency boxes between two Sets.
  struct FrequencyBoxEdit {
    QString deviceText;        // what the device holds: loaded, or sent by the last Set
    QString refusal;           // why the last Set refused the text; empty when it did not
    QString toolTip;           // the box's own tooltip and description, under a refusal
    QString description;
    QTimer* revert = nullptr;  // runs while the focus is away from a box with unsent text
  };
  FrequencyBoxEdit& EditOf(const QLineEdit* box);
  void WatchFrequencyBoxes();
  // The boxes' texts are the device's values (the end of a load).
  void NoteDeviceFrequencies();
  // Back to the device's value, and the refusal gone.
  void RevertFrequencyBox(QLineEdit* box);
  // The reason in the tooltip and the accessible description; an empty one restores them.
  void ShowFrequencyRefusal(QLineEdit* box, const QString& reason);
  // Escape, and the focus leaving or coming back; true when the event was handled in full.
  bool FilterFrequencyBoxEvent(QObject* watched, QEvent* event);

  // factory_reset.cpp
  // Asks the user before a factory reset, naming the device; true when the user chose Reset.
  bool ConfirmFactoryReset();

  // output_switches.cpp
  // The shared handling of PPS and NMEA, the two modes that take OUT1 over.
  void SwitchOut1Mode(QCheckBox* mode, QCheckBox* otherMode, CommandCode code,
                      const char* out1Text);

  // keyboard_access.cpp
  // Focus policies and the Tab order of the controls, keys on the clickable labels, and the
  // wheel kept off lists that do not have the keyboard focus.
  void ArrangeKeyboardAccess();
  // True when the event was a key or wheel event the window handled in full.
  bool FilterKeyboardAndWheel(QObject* watched, QEvent* event);
  // Runs the click handling of the clickable label watched (UTC, positions, logo).
  void ClickLabel(QObject* watched);

  // accessible_names.cpp
  // Accessible names, descriptions and roles.
  void DescribeControlsForAssistiveTechnology();

  // satellite_chart_setup.cpp
  void LayOutSatelliteChart();
  void FlattenSatelliteBars();
  void RefreshChart();

  // no_device_caption.cpp
  // While no device is open the device caption row says why; afterwards it is as designed.
  void UpdateNoDeviceCaption();

  // web_links.cpp
  // Opens address in the browser; tells the user, with the address to copy, when none starts.
  void OpenInBrowser(const std::string& address);
  // The address box: the reason, the whole address and a Copy button.
  void ShowAddressToCopy(const std::string& address);
  // An opener that started but failed later shows the address too.
  void WatchBrowserFailures();

  Platform platform;
  AppState state;
  double twipsPerPixel = 15.0;
  bool tickRunning = false;
  events::DebouncedCondition signalLoss;
  events::DebouncedCondition antennaShort;
  QString linkSerial;  // the device the two conditions are of
  // The chart and the time and position labels repaint once, at the end of a reading tick.
  DeferredRepaints tickRepaints;
  // Since the window last took every pending event, input from the window system included.
  QElapsedTimer windowEventsTaken;
  // Set by Form_Unload: from then on no receiver message is handled, not even by a tick that
  // was inside its message handling when the window closed.
  bool shutDown = false;
  // The window was centred with the frame the window system reported for it.
  bool frameCentred = false;
  // The clickable label whose second press of a double-click awaits its release.
  QObject* doubleClicked = nullptr;
  // The device caption row shows why no device is open, over the empty rows below it.
  bool noDeviceCaptionShown = false;
  // Where the caption row lies as designed, kept while the no-device text takes more room.
  QRect captionRowGeometry;
  // What the no-device caption was last built from, so a search tick that changed nothing
  // builds and sets nothing.
  std::vector<OpenFailure> noDeviceCaptionFailures;
  QString noDeviceCaption;
  // The request to set the clock: a call to the clock is unanswered; the next call may ask.
  bool clockCallInFlight = false;
  bool clockNextCallInteractive = true;
  // The settings the latest load read from the device; the watch compares the device with them.
  std::optional<DeviceConfig> loadedConfig;
  // What the latest configuration read logged as going wrong; empty after a read that went right.
  std::string configReadProblem;
  // The counters of a load nested in another (see LoadDeviceSettings).
  // Loads running one inside another; bounds the nesting a device that flips its modes causes.
  int loadNesting = 0;
  // Loads that ran to completion, so a load can tell that another one completed inside it.
  int completedLoads = 0;
  // While above 0, SendGnssSelection sends nothing: loading sends the selection once, at its end.
  int gnssSendHolds = 0;
  // The SerNo entry whose device FindTheHid opened; -1 when none is open from the current list.
  int openedSerialEntry = -1;
  std::array<FrequencyBoxEdit, 2> frequencyEdits;  // Out1Freq, Out2Freq
  // Every device's history and history window.
  std::unique_ptr<HistoryDesk> histories;
  // The attached devices the window does not show, read for their histories.
  std::unique_ptr<AttachedReaders> attachedReaders;
  // Says why a message of the open device's receiver went unused.
  UnusedUbxLog unusedUbx;
};

}  // namespace qtx
