// The palette buffers' plain operations and their writes to the DAC.
#include <algorithm>
#include <cstring>

#include "display/display.h"
#include "platform/bios.h"
#include "platform/machine.h"
#include "platform/ports.h"

namespace tar::display {

namespace port = platform::port;

namespace {
constexpr unsigned kEntries = 256;
constexpr unsigned kBandFirst = 207;  // the entry below the band is written too
constexpr unsigned kBandLast = 239;
constexpr unsigned kTextColours = 64;
}  // namespace

// Index, then red, green, blue; each component is taken from the buffer just
// before it goes out, so a band rotation between two writes shows as it lands.
void Display::WriteDacEntry(unsigned entry) {
  machine_.out(port::kDacWriteIndex, static_cast<std::uint8_t>(entry));
  for (unsigned c = 0; c < 3; ++c) {
    machine_.out(port::kDacData, state_.CurrentPalette[entry * 3 + c]);
  }
}

void Display::WritePalette() {
  WaitRetrace();
  for (unsigned e = 0; e < kEntries; ++e) WriteDacEntry(e);
}

void Display::WriteTextBand() {
  for (unsigned e = kBandFirst; e <= kBandLast; ++e) WriteDacEntry(e);
}

void Display::CopyTargetRange(unsigned first, unsigned count) {
  first = std::min(first, kEntries);
  count = std::min(count, kEntries - first);
  std::copy_n(state_.TargetPalette.begin() + first * 3, count * 3,
              state_.CurrentPalette.begin() + first * 3);
  WritePalette();
}

void Display::BlackPalette() {
  state_.CurrentPalette.fill(0);
  WritePalette();
}

void Display::GreyRamp() {
  for (unsigned i = 0; i < kTextColours; ++i) {
    for (unsigned c = 0; c < 3; ++c)
      state_.CurrentPalette[i * 3 + c] = static_cast<std::uint8_t>(i);
  }
  WritePalette();
}

void Display::ReadTextColours() {
  WaitBlank();
  machine_.bios().readDacBlock(0, kTextColours, state_.TargetPalette.data());
}

// Entries below + 1 .. below + length move up by one; the top one wraps round
// to below + 1 through the holding place.
void Display::RotateTextBand(unsigned below, unsigned length) {
  if (length < 2 || below + length >= kEntries) return;
  Palette& p = state_.CurrentPalette;
  const unsigned top = below + length;
  std::memcpy(state_.RotateHold.data(), &p[top * 3], 3);
  for (unsigned e = top - 1; e >= below + 1; --e) std::memcpy(&p[(e + 1) * 3], &p[e * 3], 3);
  std::memcpy(&p[(below + 1) * 3], state_.RotateHold.data(), 3);
}

}  // namespace tar::display
