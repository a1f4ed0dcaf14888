// A device of another kind: it looks like a plain keyboard to the HID stack.
#include "hid_device_model.h"

namespace qtx::sim {

HidCapabilities ForeignDevice::Capabilities() const {
  HidCapabilities caps;
  caps.UsagePage = 0x01;  // generic desktop
  caps.Usage = 0x06;      // keyboard
  caps.InputReportLength = Identity().inputReportLength;
  caps.OutputReportLength = 2;
  caps.FeatureReportLength = Identity().featureReportLength;
  caps.NumberLinkCollectionNodes = 1;
  caps.NumberInputButtonCaps = 2;
  caps.NumberInputDataIndices = 109;
  caps.NumberOutputButtonCaps = 1;
  caps.NumberOutputDataIndices = 5;
  return caps;
}

}  // namespace qtx::sim
