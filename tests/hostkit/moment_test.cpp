/*
 * Checks how a typed position becomes a moment on one of two clocks, flips or refreshes, and how
 * elapsed nanoseconds map to a refresh.
 */
#include "hostkit/moment.h"

#include <gtest/gtest.h>

#include "platform/refresh_rate.h"

namespace tar::hostkit {
namespace {

TEST(Moment, RefreshesFlipsAndTimesParse) {
  // A bare number counts flips; an r or a colon leads to a refresh. The fraction is decimal, so .5
  // is 500 ms and .050 is 50 ms. 237:48 is 14268 s, just under the limit at about 70.086 refreshes
  // a second.
  const struct {
    const char* text;
    Moment moment;
  } cases[] = {
      {"r7020", Moment::refresh(7020)},
      {"R0", Moment::refresh(0)},
      {"1234", Moment::flip(1234)},
      {"0", Moment::flip(0)},
      {"0:00", Moment::refresh(0)},
      {"0:10", Moment::refresh(700)},  // 10 s = 700.86 refreshes: the 700th is showing
      {"1:05", Moment::refresh(refreshAtNs(65'000'000'000))},
      {"1:05.5", Moment::refresh(refreshAtNs(65'500'000'000))},
      {"1:05.050", Moment::refresh(refreshAtNs(65'050'000'000))},
      {"100:00", Moment::refresh(refreshAtNs(6'000'000'000'000))},
      {"r1000000", Moment::refresh(kFurthestMoment)},  // the furthest there is
      {"237:48", Moment::refresh(refreshAtNs(14'268'000'000'000))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const MomentResult parsed = parseMoment(c.text);
    EXPECT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.moment, c.moment);
  }
  // The refreshes and flips of keys and screenshots read back as written.
  for (const Moment m : {Moment::refresh(5), Moment::flip(5), Moment::refresh(0)}) {
    // Flip 5 and refresh 5 share a count, so the text has to carry the clock as well.
    EXPECT_EQ(parseFlipOrRefresh(formatMoment(m)), m);
  }
}

TEST(Moment, ATimeShowsTheRefreshThatHasStartedByThen) {
  for (const std::uint64_t refresh : {1ull, 2ull, 699ull, 700ull, 123456ull}) {
    // The start must be the refresh's first whole nanosecond, as one less still belongs to the
    // refresh before. Refresh 0 is checked apart, since refresh - 1 would wrap.
    const std::int64_t start = platform::refreshStartNs(refresh);
    EXPECT_EQ(refreshAtNs(start), refresh);
    EXPECT_EQ(refreshAtNs(start - 1), refresh - 1);
  }
  EXPECT_EQ(refreshAtNs(0), 0u);
}

}  // namespace
}  // namespace tar::hostkit
