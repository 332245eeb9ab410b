/*
 * Synthesizes the instruments, parses the score against their names and octave offsets, and adds
 * the samples in the same order, so that the instrument numbers in the cells fit.
 */
#include "tools/music/module.h"

#include "tools/music/instruments.h"
#include "tools/music/score.h"
#include "tools/music/show_score.h"
#include "tools/music/stm_module.h"

namespace tar::music {

std::vector<std::uint8_t> BuildModule() {
  std::vector<Instrument> instruments = SynthesizeInstruments();
  std::vector<ScoreInstrument> names;
  for (const Instrument& i : instruments) names.push_back({i.sample.name, i.octaveOffset});
  StmSong song = ParseScore(ShowScore(), names);
  for (Instrument& i : instruments) song.samples.push_back(std::move(i.sample));
  return WriteStm(song);
}

}  // namespace tar::music
