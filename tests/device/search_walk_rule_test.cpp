// When a search walks the interfaces again: after an event at once, after a failure on the
// family's interfaces or with a possibly deaf watch every 2 s, otherwise never.
#include "device/search_walk_rule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qtx {
namespace {

using std::chrono::milliseconds;

TEST(SearchWalkRuleTest, WalksOnlyWhenSomethingMayHaveChanged) {
  struct Case {
    std::string name;
    SearchWalkSignals signals;
    bool due;
  };
  const std::vector<Case> cases = {
      {"no watch: every search walks", {false, false, false, false, milliseconds(0)}, true},
      {"an event, at once", {true, true, false, false, milliseconds(0)}, true},
      {"nothing happened, 100 ms on", {true, false, false, false, milliseconds(100)}, false},
      {"nothing happened, 2 s on", {true, false, false, false, milliseconds(2000)}, false},
      {"nothing happened, an hour on", {true, false, false, false, milliseconds(3'600'000)}, false},
      {"a family call failed, 1.9 s on", {true, false, true, false, milliseconds(1999)}, false},
      {"a family call failed, 2 s on", {true, false, true, false, milliseconds(2000)}, true},
      {"a deaf watch, 1.9 s on", {true, false, false, true, milliseconds(1999)}, false},
      {"a deaf watch, 2 s on", {true, false, false, true, milliseconds(2000)}, true},
      {"a deaf watch and an event", {true, true, false, true, milliseconds(0)}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(SearchWalkDue(c.signals), c.due) << c.name;
}

}  // namespace
}  // namespace qtx
