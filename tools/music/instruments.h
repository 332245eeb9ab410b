// The show's instruments, synthesized as 8-bit signed samples. Tonal ones
// decay from a bright attack into a looped sustain; drums play once.
#pragma once

#include <string>
#include <vector>

#include "tools/music/stm_module.h"

namespace tar::music {

struct Instrument {
  StmSample sample;
  // Byte octave minus written octave: a written C-4 sounds as concert C4
  // when played from byte octave 4 + octaveOffset.
  int octaveOffset = 0;
};

// In instrument-number order (the first is instrument 1). Names are what the
// score calls them: kick, snare, hat, openhat, bass, lead, chord.
std::vector<Instrument> SynthesizeInstruments();

}  // namespace tar::music
