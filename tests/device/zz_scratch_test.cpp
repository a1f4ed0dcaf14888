/*
 * Prints which four-byte words of a simulated device object change when one feature report is read
 * from it, by comparing copies of its bytes from before the open and after the read, with the
 * feature count printed at both ends.
 */
#include <QComboBox>
#include <cstring>
#include <gtest/gtest.h>
#include "support/window_fixture.h"
namespace qtx::testing {
TEST_F(WindowTest, ZzScratch) {
  auto& a = AddDevice(family::kProductId7306, u"FIRST");
  printf("count %d recv off %td settings off %td\n", a.GetFeatureCount(), (char*)&a.ReceivedReports() - (char*)&a, (char*)&a.Settings() - (char*)&a);
  std::vector<int> before(sizeof(sim::SimDevice)/4);
  std::memcpy(before.data(), &a, before.size()*4);
  Handle h = sim.bus.Open(sim.bus.PathOf(a), false);
  std::vector<uint8_t> buf(65, 0);
  sim.bus.GetFeature(h, buf);
  std::vector<int> after(before.size());
  std::memcpy(after.data(), &a, after.size()*4);
  for (size_t i = 0; i < before.size(); ++i) if (before[i] != after[i]) printf("changed at %zu: %d -> %d\n", i*4, before[i], after[i]);
  printf("count %d\n", a.GetFeatureCount());
}
}
