// Everything the window needs from outside, handed to it by main (real), a test or the demo.
#pragma once

namespace qtx {

class HidPlatform;
class Sleeper;
class SystemClock;
class UrlOpener;
class OsVersionSource;
class MessageBoxes;
class FilePicker;
class MonotonicClock;
class ServicePresence;
class DesktopNotifier;

// Non-owning: whoever builds the window keeps the backends alive for its whole life.
struct Platform {
  HidPlatform* hid = nullptr;
  Sleeper* sleeper = nullptr;
  SystemClock* clock = nullptr;
  UrlOpener* browser = nullptr;
  OsVersionSource* os = nullptr;
  MessageBoxes* messages = nullptr;
  FilePicker* files = nullptr;  // none: the history window cannot record
  // When the receiver's messages arrived; none: an epoch waiting for its other messages goes to
  // the history only with a later epoch's first message.
  MonotonicClock* steady = nullptr;
  ServicePresence* services = nullptr;  // none: no service serves a device beside the window
  DesktopNotifier* notifier = nullptr;  // none: no desktop notifications
};

}  // namespace qtx
