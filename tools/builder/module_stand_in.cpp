// A small stand-in tune used while the composed module is not part of the
// build: one looping pulse instrument playing an arpeggio.
#include <cmath>
#include <cstring>

#include "formats/stm_module.h"
#include "tools/builder/byte_writer.h"
#include "tools/builder/module_source.h"

#ifndef TAR_HAVE_MUSIC
namespace tar::tools {

std::vector<std::uint8_t> BuildModule() {
  ByteWriter w;
  char title[20] = "tarmelion stand-in";
  w.Bytes({reinterpret_cast<std::uint8_t*>(title), 20});
  w.Text("!Scream!");
  w.U8(formats::kStmEndOfText);
  w.U8(formats::kStmTypeModule);
  w.U8(2);  // version 2.21
  w.U8(21);
  w.U8(0x60);  // speed 6, low nibble 0
  w.U8(1);     // patterns
  w.U8(64);    // global volume
  w.Zeros(13);

  constexpr int kLen = 64;
  // Behind the one pattern, 16-byte aligned.
  const std::size_t sample_at = formats::kStmPatternsOffset + formats::kStmPatternBytes;
  for (std::size_t i = 0; i < formats::kStmInstruments; ++i) {
    char name[12] = {};
    if (i == 0) std::memcpy(name, "pulse", 5);
    w.Bytes({reinterpret_cast<std::uint8_t*>(name), 12});
    w.U8(0);
    w.U8(0);
    w.U16(i == 0 ? static_cast<std::uint16_t>(sample_at / 16) : 0);
    w.U16(i == 0 ? kLen : 0);
    w.U16(0);
    w.U16(i == 0 ? kLen : 0xFFFF);
    w.U8(i == 0 ? 48 : 0);
    w.U8(0);
    w.U16(8363);
    w.Zeros(4);
    w.U16(0);
  }
  w.U8(0);
  for (std::size_t i = 1; i < formats::kStmOrderBytes; ++i) w.U8(99);
  const int arp[4] = {0, 4, 7, 12};
  for (int row = 0; row < 64; ++row) {
    for (int ch = 0; ch < 4; ++ch) {
      if (ch == 0 && row % 2 == 0) {
        const int n = arp[(row / 2) % 4] + ((row / 16) % 2 ? 5 : 0);
        w.U8(static_cast<std::uint8_t>(0x30 + (n / 12) * 16 + n % 12));
        w.U8((1 << 3) | 1);
        w.U8(0x80);
        w.U8(0);
      } else {
        w.U8(0xFF);
        w.U8(0x01);
        w.U8(0x80);
        w.U8(0x00);
      }
    }
  }
  for (int i = 0; i < kLen; ++i)
    w.U8(static_cast<std::uint8_t>(static_cast<std::int8_t>(i < kLen / 2 ? 40 : -40)));
  return w.Take();
}

}  // namespace tar::tools
#endif
