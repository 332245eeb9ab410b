// Written notes sound at concert pitch on every tonal instrument.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/music/xmp_session.h"
#include "tools/music/instruments.h"
#include "tools/music/score.h"
#include "tools/music/stm_module.h"

namespace tar::music {
namespace {

constexpr int kRateHz = 44100;

// The fundamental from the first strong autocorrelation peak.
double Fundamental(const std::vector<int>& x, std::size_t from, std::size_t count) {
  // The lags run from 22 to 1470 samples, which covers about 2000 Hz down to 30 Hz. x must hold at
  // least from + count + 1471 values, since the largest lag computed is 1471.
  const int minLag = kRateHz / 2000;
  const int maxLag = kRateHz / 30;
  std::vector<double> r(static_cast<std::size_t>(maxLag) + 2, 0.0);
  // One lag beyond maxLag is computed so that the peak search can read the right-hand neighbour of
  // the last candidate.
  for (int lag = minLag; lag <= maxLag + 1; ++lag) {
    double xy = 0, xx = 0, yy = 0;
    for (std::size_t i = from; i < from + count; ++i) {
      const double a = x[i], b = x[i + static_cast<std::size_t>(lag)];
      xy += a * b;
      xx += a * a;
      yy += b * b;
    }
    // Dividing by the energy of both windows makes the result independent of loudness. The small
    // term prevents a division by zero on silence.
    r[static_cast<std::size_t>(lag)] = xy / std::sqrt(xx * yy + 1e-9);
  }
  double best = 0;
  for (int lag = minLag; lag <= maxLag; ++lag)
    best = std::max(best, r[static_cast<std::size_t>(lag)]);
  for (int lag = minLag + 1; lag <= maxLag; ++lag) {
    const double a = r[lag - 1], b = r[lag], c = r[lag + 1];
    // Multiples of the period match about as well as the period itself, so taking the highest peak
    // could report a note an octave or more too low. The first peak within 90% of the best is
    // taken instead.
    if (b >= 0.9 * best && b >= a && b >= c) {
      // Whole lags are too coarse for high notes: 1318.51 Hz has a period of 33.45 samples, and
      // rounding to 33 would read about 1336 Hz, using up most of the 1.5% tolerance.
      const double shift = 0.5 * (a - c) / (a - 2 * b + c);  // parabolic refinement
      return kRateHz / (lag + shift);
    }
  }
  return 0;
}

struct PitchCase {
  const char* instrument;
  const char* note;
  double hz;
};

TEST(Instruments, WrittenNotesSoundAtConcertPitch) {
  const PitchCase cases[] = {
      {"bass", "A-1", 55.00},   {"bass", "E-1", 41.20},   {"bass", "A-3", 220.00},
      {"lead", "A-4", 440.00},  {"lead", "E-6", 1318.51}, {"lead", "C-5", 523.25},
      {"chord", "A-4", 440.00}, {"chord", "F#3", 185.00},
  };
  std::vector<Instrument> instruments = SynthesizeInstruments();
  std::vector<ScoreInstrument> names;
  // The names keep the order in which the samples are appended below, so the instrument numbers
  // the parser writes pick the matching samples.
  for (const Instrument& i : instruments) names.push_back({i.sample.name, i.octaveOffset});

  for (const PitchCase& c : cases) {
    SCOPED_TRACE(std::string(c.instrument) + " " + c.note);
    const std::string score = std::string("title pitch\nchannels a b c d\nphrase n ") +
                              c.instrument + "\n  " + c.note +
                              " .*63\npattern p\n  a n\n  b _\n  c _\n  d _\norder p\n";
    StmSong song = ParseScore({.text = score}, names);
    for (const Instrument& i : instruments) song.samples.push_back(i.sample);
    test::XmpSession xmp(WriteStm(song));
    ASSERT_TRUE(xmp.loaded());
    const auto played = xmp.Play(kRateHz, false, 1.2);
    ASSERT_GE(played.samples.size(), static_cast<std::size_t>(kRateHz));
    // Well into the sustain loop.
    const double hz = Fundamental(played.samples, kRateHz / 2, kRateHz / 5);
    EXPECT_NEAR(hz, c.hz, c.hz * 0.015);
  }
}

}  // namespace
}  // namespace tar::music
