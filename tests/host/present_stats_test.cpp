#include "host/present_stats.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tar::host {
namespace {

constexpr std::int64_t kMs = 1'000'000;

// The line of each second counts that second's presents and the intervals
// ending in it; the first of the next second is measured from the last
// present before it.
TEST(PresentStats, EachSecondTellsItsPresentsAndTheirIntervals) {
  std::ostringstream out;
  PresentStats stats(out, "cpu, crisp");
  stats.tick(0);
  for (const std::int64_t at : {0, 10, 20, 40}) stats.presented(at * kMs);
  stats.tick(999 * kMs);
  EXPECT_EQ(out.str(), "");
  stats.tick(1000 * kMs);
  EXPECT_NE(out.str().find("tarmelin: stats (cpu, crisp): 4 presents, interval 13.33 ms mean, "
                           "4.71 ms sd, 20.00 ms max; cpu "),
            std::string::npos)
      << out.str();

  out.str("");
  stats.presented(1040 * kMs);
  stats.presented(1050 * kMs);
  stats.tick(2000 * kMs);
  // Intervals of 1000 and 10 ms.
  EXPECT_NE(out.str().find(": 2 presents, interval 505.00 ms mean, 495.00 ms sd, 1000.00 ms max;"),
            std::string::npos)
      << out.str();
}

}  // namespace
}  // namespace tar::host
