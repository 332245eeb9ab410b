/*
 * Checks how CheckStmModule sorts byte buffers into usable, missing, foreign, cut short and too
 * long modules, and what it reads from a good one. Each case in the table takes a fresh module
 * from MakeStm, alters it through its change function and compares the verdict.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "formats/stm_module.h"
#include "stm_fixture.h"

namespace tar::formats {
namespace {

struct Case {
  const char* name;
  std::function<void(std::vector<std::uint8_t>&)> change;
  StmCheck expected;
};

TEST(StmCheck, TellsModulesFromMissingBrokenAndCutShortOnes) {
  const Case cases[] = {
      {"as built", [](auto&) {}, StmCheck::Ok},
      {"inside a larger zero-filled area", [](auto& m) { m.resize(m.size() + 5000, 0); },
       StmCheck::Ok},
      {"no bytes", [](auto& m) { m.clear(); }, StmCheck::Missing},
      {"all zeros", [](auto& m) { std::fill(m.begin(), m.end(), 0); }, StmCheck::Missing},
      {"song, not module", [](auto& m) { m[29] = 1; }, StmCheck::NotAModule},
      {"no end-of-text mark", [](auto& m) { m[28] = ' '; }, StmCheck::NotAModule},
      {"too many patterns", [](auto& m) { m[33] = 65; }, StmCheck::NotAModule},
      {"text file", [](auto& m) { std::fill(m.begin(), m.end(), 'x'); }, StmCheck::NotAModule},
      {"last sample cut", [](auto& m) { m.pop_back(); }, StmCheck::CutShort},
      {"cut in the pattern", [](auto& m) { m.resize(1300); }, StmCheck::CutShort},
      {"header only", [](auto& m) { m.resize(40); }, StmCheck::CutShort},
      // Sample 0 at paragraph 12,285 (196,560) with 1 byte: one past what fits.
      {"sample beyond the largest module",
       [](auto& m) { m[48 + 14] = 0xFD, m[48 + 15] = 0x2F, m[48 + 16] = 1, m[48 + 17] = 0; },
       StmCheck::TooLong},
      {"sample ending at the largest module",
       [](auto& m) {
         // Bytes 14 and 15 hold the sample's paragraph, low byte first: 0x2FFC is 12,284, times 16
         // is 196,544, and 16 bytes of length end at exactly 196,560. The resize supplies those
         // bytes, without which the module would count as cut short.
         m[48 + 14] = 0xFC, m[48 + 15] = 0x2F, m[48 + 16] = 16, m[48 + 17] = 0;
         m.resize(196560, 0);
       },
       StmCheck::Ok},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> m = sound::testing::MakeStm();
    c.change(m);
    const StmInfo info = CheckStmModule(m.data(), m.size());
    EXPECT_EQ(info.check, c.expected) << c.name;
  }
}

TEST(StmCheck, ReadsTempoAndPatternCount) {
  const auto m = sound::testing::MakeStm({.tempo = 0x30});
  const StmInfo info = CheckStmModule(m.data(), m.size());
  EXPECT_EQ(info.tempo, 0x30);
  EXPECT_EQ(info.patterns, 1);
  // The need is counted to the last byte, which is why popping one byte above gives CutShort.
  EXPECT_EQ(info.bytesNeeded, m.size());
}

}  // namespace
}  // namespace tar::formats
