// A small four-channel module for the sound tests: one looped square-wave
// instrument, one pattern that starts a note on row 0 and silences it on
// `silentRow` (volume 0), so the pattern's length shows as the time between
// two onsets of sound.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace tar::sound::testing {

struct StmFixture {
  std::uint8_t tempo = 0x60;  // speed 6
  int silentRow = 32;
  int sampleBytes = 64;
};

inline std::vector<std::uint8_t> MakeStm(const StmFixture& f = {}) {
  constexpr std::size_t kInstruments = 48, kOrders = kInstruments + 31 * 32,
                        kPattern = kOrders + 128, kEnd = kPattern + 1024;
  std::vector<std::uint8_t> m(kEnd, 0);
  std::memcpy(&m[0], "sound test", 10);
  std::memcpy(&m[20], "!Scream!", 8);
  m[28] = 0x1A;
  m[29] = 2;  // module
  m[30] = 2;
  m[31] = 21;
  m[32] = f.tempo;
  m[33] = 1;  // patterns
  m[34] = 64;
  const std::size_t sampleAt = (kEnd + 15) / 16 * 16;
  const auto len = static_cast<std::uint16_t>(f.sampleBytes);
  for (int i = 0; i < 31; ++i) {
    std::uint8_t* in = &m[kInstruments + i * 32];
    in[20] = in[21] = 0xFF;  // no loop
    in[25] = 0x21;           // 8448 Hz at C
    if (i == 0) {
      std::memcpy(in, "square", 6);
      in[14] = static_cast<std::uint8_t>(sampleAt / 16);
      in[15] = static_cast<std::uint8_t>(sampleAt / 16 >> 8);
      in[16] = in[20] = static_cast<std::uint8_t>(len);
      in[17] = in[21] = static_cast<std::uint8_t>(len >> 8);
      in[22] = 64;
    }
  }
  std::memset(&m[kOrders], 99, 128);  // end of song
  m[kOrders] = 0;
  for (std::size_t cell = 0; cell < 256; ++cell) {  // empty: no note, no volume
    std::uint8_t* c = &m[kPattern + cell * 4];
    c[0] = 0xFF;
    c[1] = 0x01;
    c[2] = 0x80;
  }
  std::uint8_t* first = &m[kPattern];
  first[0] = 0x40;  // C, octave 4
  first[1] = (1 << 3) | (64 & 7);
  first[2] = (64 >> 3) << 4;
  if (f.silentRow > 0) {
    std::uint8_t* c = &m[kPattern + static_cast<std::size_t>(f.silentRow) * 16];
    c[1] = 0;  // volume 0
    c[2] = 0;
  }
  m.resize(sampleAt + len, 0);
  for (int i = 0; i < len; ++i) m[sampleAt + i] = i < len / 2 ? 0x50 : 0xB0;
  return m;
}

}  // namespace tar::sound::testing
