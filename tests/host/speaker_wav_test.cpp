// The PC speaker as the built tarmelin writes it with --wav: its 15,104 Hz
// carrier sounds, and the carrier's second and third harmonics (30,207 and
// 45,311 Hz, above half of the 48 kHz rate) leave no line where they would
// fold back to, 17,793 and 2,689 Hz.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

#include "program_dir.h"

namespace tar::host {
namespace {

namespace fs = std::filesystem;

constexpr double kPi = 3.14159265358979323846;
constexpr double kRateHz = 48000;
constexpr double kCarrierHz = 1193181.0 / 79;  // the player's 15 kHz on the timer

// Power at `hz` of samples already windowed.
double PowerAt(const std::vector<double>& s, double hz) {
  const std::complex<double> step = std::polar(1.0, -2 * kPi * hz / kRateHz);
  std::complex<double> e = 1, sum = 0;
  for (std::size_t k = 0; k < s.size(); ++k, e *= step) sum += s[k] * e;
  return std::norm(sum);
}

// How far a line at `hz` stands above the music around it (dB): the power
// at hz over the median power at 1 to 20 Hz either side.
double LineAboveFloor(const std::vector<double>& s, double hz) {
  std::vector<double> around;
  for (double d = 1.0; d <= 20.0; d += 0.5) {
    around.push_back(PowerAt(s, hz - d));
    around.push_back(PowerAt(s, hz + d));
  }
  std::nth_element(around.begin(), around.begin() + around.size() / 2, around.end());
  return 10 * std::log10(PowerAt(s, hz) / around[around.size() / 2]);
}

TEST(SpeakerWav, TheCarrierSoundsAndItsHarmonicsDoNotFoldBack) {
  if (!fs::exists(builtTarmelin()) || !fs::exists(builtProgramFile()))
    GTEST_SKIP() << "tarmelin or tarmelin.exe is not built";
  const ProgramDir dir(true, 4);
  const ProcessResult r = dir.run({"--headless", "--wav", "s.wav", "--duration", "9"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string wav = readFile(dir / "s.wav");
  ASSERT_GT(wav.size(), 44u + 9 * 48000 * 2 - 100);
  // Seven seconds of music from two seconds on, Hann-windowed.
  std::vector<double> s(7 * 48000);
  for (std::size_t k = 0; k < s.size(); ++k) {
    std::int16_t v;
    std::memcpy(&v, wav.data() + 44 + 2 * (2 * 48000 + k), 2);
    const double phase = 2 * kPi * static_cast<double>(k) / static_cast<double>(s.size());
    s[k] = v * (0.5 - 0.5 * std::cos(phase));
  }
  EXPECT_GT(LineAboveFloor(s, kCarrierHz), 30.0);
  for (int harmonic : {2, 3}) {
    const double folded = kRateHz - harmonic * kCarrierHz;
    EXPECT_LT(LineAboveFloor(s, folded), 6.0) << "harmonic " << harmonic << " at " << folded;
  }
}

}  // namespace
}  // namespace tar::host
